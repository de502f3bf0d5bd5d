// The texture-replacement commands of the inspection server ("hd_textures",
// "hd_uploads"): a table this area registers with the server's index.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void handle_hd_textures(int id, const char* request);
void handle_hd_uploads(int id, const char* request);
// Registers the table (once); textures_install calls it.
void hd_texture_commands_install(void);

#ifdef __cplusplus
}
#endif
