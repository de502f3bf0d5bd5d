/* stb's image reader and writer for the Windows cross build, where no
   prebuilt stb library exists. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
