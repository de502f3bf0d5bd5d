// The records the OpenGL renderer, native mods, the frame loop and the
// inspection server exchange with the VR layer, and the calls over them.
// No VR runtime is built in: what is handed in is validated and stored,
// every query answers the inactive state, and enabling is refused with the
// stage "not_compiled".
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxOpenXrEyeSurface {
    uint32_t size; // 64
    uint32_t eye;  // 0 left, 1 right
    uint32_t width, height;
    uint32_t flag;
    float position[3];
    float orientation[4]; // x, y, z, w
    float scale[2];
    const uint8_t* pixels; // width * height RGBA
} PsxOpenXrEyeSurface;

typedef struct PsxOpenXrInput {
    uint32_t size; // 96
    uint32_t focused;
    uint32_t active[2];
    uint32_t synthetic;
    float stick[2][2];
    uint64_t sequence;
    float trigger[2];
    float squeeze[2];
    uint32_t trigger_active[2];
    uint32_t squeeze_active[2];
    uint32_t buttons[2];
    uint32_t buttons_active[2];
} PsxOpenXrInput;

typedef struct PsxOpenXrHandPose {
    uint32_t active;
    uint32_t flags;
    float position_m[3];
    float orientation_xyzw[4];
} PsxOpenXrHandPose;

typedef struct PsxOpenXrHands {
    uint32_t size; // 240
    uint32_t focused;
    uint32_t synthetic;
    uint32_t origin_valid;
    uint64_t sequence;
    uint64_t predicted_time;
    uint32_t age_ms; // 0xFFFFFFFF: no data
    double origin_position_m[3];
    double origin_orientation_xyzw[4];
    PsxOpenXrHandPose pose[2][2];
} PsxOpenXrHands;

// One eye's view as the geometry coprocessor takes it.
typedef struct PsxOpenXrView {
    uint32_t size; // 176
    int32_t rotation_q12[9];
    int32_t translation[3];
    uint32_t pose_flag;
    uint32_t reserved;
    int32_t projection_q16[4]; // focal x, focal y, centre offset x, y
    uint32_t projection_flag;
    double rotation[9];
    double translation_f[3];
} PsxOpenXrView;

typedef struct PsxOpenXrEyePose {
    float position_m[3];
    float orientation_xyzw[4];
} PsxOpenXrEyePose;

typedef struct PsxOpenXrStats {
    uint32_t compiled, enabled, initialized, running, state, tracking, frame_open;
    int32_t result, last_failure_result;
    const char* last_failure;
    uint64_t view_flags;
    const char* stage;
    uint64_t waits, submitted, empty, failures, predicted_time, session_generation, submitted_session_generation;
    float ipd_m, origin_up_dot;
    uint32_t origin_inversion_streak, origin_ambiguous;
    double units_per_meter;
    uint64_t gl_version, min_gl_version, max_gl_version;
    int64_t swapchain_format;
    char runtime[128];
    PsxOpenXrEyePose eye_pose[2];
    float fov_lrud[2][4];
    PsxOpenXrView eye_view[2];
    uint64_t submitted_pair_id, submitted_guest_cycle, submitted_predicted_time;
    uint32_t submitted_layer;
    uint64_t quad_submitted;
    double quad_distance_m, quad_width_m, quad_height_m;
    uint32_t submitted_source;
    uint64_t native_submitted, submitted_native_frame, losses;
    uint32_t submitted_surfaces;
    uint64_t surface_uploads, surface_failures;
} PsxOpenXrStats;

// Back to the start state: every record zero, both sequences 0.
void psx_openxr_reset(void);
int32_t psx_openxr_enable(int32_t enable);
void psx_openxr_shutdown(void);
// Arguments are those a runtime would weigh; without one they are ignored.
int32_t psx_openxr_session_active(uint32_t width, uint32_t height);
void psx_openxr_stats(PsxOpenXrStats* dst);
int32_t psx_openxr_input(PsxOpenXrInput* rec);
void psx_openxr_input_snapshot(PsxOpenXrInput* dst);
int32_t psx_openxr_hands(PsxOpenXrHands* rec);
uint64_t psx_openxr_recenter(void);
int32_t psx_openxr_surface(const PsxOpenXrEyeSurface* rec);
int32_t psx_openxr_surface_valid(const PsxOpenXrEyeSurface* rec);
int32_t psx_openxr_surface_get(uint32_t eye, PsxOpenXrEyeSurface* dst);
int32_t psx_openxr_interp_gate(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t psx_openxr_view(const void* view);
int32_t psx_openxr_begin(uint32_t eye_width, uint32_t eye_height);
int32_t psx_openxr_quad(const void* quad);
// What a runtime's frame end calls per eye: copy the eye image into its
// texture of w x h; 1 on success.
typedef int (*PsxOpenXrCopyEye)(uint32_t eye, uint32_t target_texture, int32_t w, int32_t h, void* user);
int32_t psx_openxr_end(int32_t flag, PsxOpenXrCopyEye copy_eye, void* user);
void psx_openxr_pair_metadata(uint64_t pair_id, uint64_t guest_cycle);
void psx_openxr_native_metadata(uint64_t frame);

#ifdef __cplusplus
}
#endif
