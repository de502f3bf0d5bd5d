// Render-pass, stereo and VR inspection commands: the transaction's and the
// OpenGL renderer's pass statistics, the refuse switch, generation and
// stereo dumps (bare folder names under the renderer's dumps folder, files
// never replaced), the stereo pairs, and the VR interface's resting state.
#include "host/present/render_pass_commands.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "devices/pads/pad_ext.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_stereo.h"
#include "gpu/render_transaction.h"
#include "gpu/vr_openxr.h"
#include "interp/guest_spans.h"
#include "psx_mod_render.h"

namespace {

// The refusals of this family, one text each.
enum RenderPassError { kMissingPath, kBadPath, kStereoCount, kXrEnable, kCaptureOverflow };
// Indexed by RenderPassError, so texts and enumerators must stay in the same order; a swapped pair
// would send the wrong reason. The limit in the count text is written out, while
// handle_stereo_dump checks kGlStereoCaptures, so a change of that constant has to be made here as
// well.
const char *const kErrors[] = {
    "missing path",
    "path must be a bare folder name",
    "count must be 1..100",
    "OpenXR enable refused (not compiled or rendering)",
    "capture metadata response overflow",
};

void refuse(int id, RenderPassError e) { debug_server_send_error(id, kErrors[e]); }

// The capture list's own buffer.
constexpr size_t kCaptureBuffer = 32 * 1024;

// uint64_t is unsigned long on some platforms, while %llu needs unsigned long long; 64-bit
// counters pass through here before they are printed.
unsigned long long u(uint64_t v) { return (unsigned long long)v; }

// Room for a folder member longer than a name may be, so that one is
// refused rather than cut.
constexpr size_t kPathMember = 1024;

// The folder member of the dump commands: 0 when the reply was an error.
bool dump_folder(int id, const char *request, char *out, size_t size)
{
    if (!json_get_str(request, "path", out, size)) {
        refuse(id, kMissingPath);
        return false;
    }
    if (!gl_dump_name_ok(out)) {
        refuse(id, kBadPath);
        return false;
    }
    return true;
}

// Adds one named rectangle without a leading or trailing comma; the format strings around the
// calls supply them.
void add_rect(DebugReply &r, const char *name, int x, int y, int w, int h)
{
    r.add("\"%s\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}", name, x, y, w, h);
}

// Adds the last_failure member: null while no reason is recorded, else one object with the
// attempt, its rectangle and a nested gl object. The object is built in a reply of its own, so its
// length is known before any of it reaches r.
void add_last_failure(DebugReply &r, const RenderPassAttempt &a)
{
    if (!a.reason) {
        r.add(",\"last_failure\":null");
        return;
    }
    DebugReply f;
    f.add("{\"reason\":");
    f.add_string(a.reason);
    f.add(",\"attempt\":%llu,\"plan\":%llu,\"guest_cycle\":%llu,\"status\":%u,\"alpha_q16\":%u,\"struct_size\":%u,",
          u(a.attempt), u(a.plan), u(a.guest_cycle), a.status, a.alpha_q16, a.struct_size);
    add_rect(f, "rect", a.rect[0], a.rect[1], a.rect[2], a.rect[3]);
    const RenderPassGlDiag &g = a.gl;
    f.add(",\"gl\":{\"reason\":");
    f.add_string(g.reason ? g.reason : "");
    f.add(",\"resource\":");
    f.add_string(g.resource ? g.resource : "");
    f.add(",\"status\":%u,\"active\":%d,\"open_gen\":%d,\"generation\":%d,\"valid\":%d,\"promoted\":%d,"
          "\"hr_scale\":%d,\"out_scale\":%d,\"source_path\":%d,\"wide\":%d,\"requested_w\":%d,\"requested_h\":%d,"
          "\"capture_w\":%d,\"capture_h\":%d,",
          g.status, g.active, g.open_gen, g.generation, g.valid, g.promoted, g.hr_scale, g.out_scale, g.source_path,
          g.wide, g.requested_w, g.requested_h, g.capture_w, g.capture_h);
    add_rect(f, "generation_rect", g.generation_rect[0], g.generation_rect[1], g.generation_rect[2],
             g.generation_rect[3]);
    f.add(",\"fbo_status\":%u,\"gl_error_before\":%u,\"gl_error\":%u}}", g.fbo_status, g.gl_error_before, g.gl_error);
    // the object is built in 2048 bytes: a longer one is cut to its reason
    if (f.size() > 2048) {
        // Replaces the whole object instead of chopping the text, which would leave broken JSON.
        // At 2100 bytes the client gets the reason alone, at 2048 still everything.
        f.text.clear();
        f.add("{\"reason\":");
        f.add_string(a.reason);
        f.add("}");
    }
    // The finished text goes in as an argument, not as the format, so a percent sign in a reason
    // stays plain text.
    r.add(",\"last_failure\":%s", f.text.c_str());
}

// Adds the VR interface's state and counters to a reply that has already begun.
// handle_openxr_stats and handle_openxr_control share it, so a client can read both replies in the
// same way.
void add_openxr_stats(DebugReply &r)
{
    PsxOpenXrStats s;
    // Zeroed first, so a field that the call leaves alone is reported as 0 and not as stack
    // contents.
    memset(&s, 0, sizeof s);
    psx_openxr_stats(&s);
    r.add(",\"compiled\":%u,\"enabled\":%u,\"initialized\":%u,\"running\":%u,\"state\":%u,\"tracking\":%u,"
          "\"frame_open\":%u,\"result\":%d,\"stage\":",
          s.compiled, s.enabled, s.initialized, s.running, s.state, s.tracking, s.frame_open, s.result);
    r.add_string(s.stage ? s.stage : "off");
    r.add(",\"runtime\":");
    // runtime is a fixed array, read with a bound in case it is full and has no terminator; the
    // temporary string adds one. That string lives until the whole statement ends, so its c_str is
    // still valid inside add_string.
    r.add_string(s.runtime[0] ? std::string(s.runtime, strnlen(s.runtime, sizeof s.runtime)).c_str() : "");
    r.add(",\"last_failure\":");
    r.add_string(s.last_failure ? s.last_failure : "");
    r.add(",\"last_failure_result\":%d,\"view_flags\":%llu,\"waits\":%llu,\"submitted\":%llu,\"empty\":%llu,"
          "\"failures\":%llu,\"session_generation\":%llu,\"submitted_session_generation\":%llu,"
          "\"predicted_time\":%llu,\"ipd_m\":%.6f,\"origin_up_dot\":%.6f,\"origin_inversion_streak\":%u,"
          "\"origin_ambiguous\":%u,\"units_per_meter\":%.6f,\"gl_version\":%llu,\"min_gl_version\":%llu,"
          "\"max_gl_version\":%llu,\"swapchain_format\":%lld,\"submitted_layer\":%u,\"quad_submitted\":%llu,"
          "\"submitted_source\":%u,\"native_submitted\":%llu,\"submitted_native_frame\":%llu,"
          "\"quad_distance_m\":%.6f,\"quad_width_m\":%.6f,\"quad_height_m\":%.6f,\"losses\":%llu,"
          "\"submitted_surfaces\":%u,\"surface_uploads\":%llu,\"surface_failures\":%llu",
          s.last_failure_result, u(s.view_flags), u(s.waits), u(s.submitted), u(s.empty), u(s.failures),
          u(s.session_generation), u(s.submitted_session_generation), u(s.predicted_time), (double)s.ipd_m,
          (double)s.origin_up_dot, s.origin_inversion_streak, s.origin_ambiguous, s.units_per_meter,
          u(s.gl_version), u(s.min_gl_version), u(s.max_gl_version), (long long)s.swapchain_format,
          s.submitted_layer, u(s.quad_submitted), s.submitted_source, u(s.native_submitted),
          u(s.submitted_native_frame), s.quad_distance_m, s.quad_width_m, s.quad_height_m, u(s.losses),
          s.submitted_surfaces, u(s.surface_uploads), u(s.surface_failures));
}

// Writes n values as a JSON array; n of 0 gives an empty one. The format has to match T, which is
// why the callers pass %d with their integer arrays.
template <typename T> void add_array(DebugReply &r, const char *format, const T *v, int n)
{
    r.add("[");
    for (int i = 0; i < n; i++) {
        if (i) r.add(",");
        r.add(format, v[i]);
    }
    r.add("]");
}

// The comma sits in the format of each value but the first: 0.5 and -1 become
// [0.500000,-1.000000].
void add_floats(DebugReply &r, const float *v, int n)
{
    r.add("[");
    for (int i = 0; i < n; i++) r.add(i ? ",%.6f" : "%.6f", (double)v[i]);
    r.add("]");
}

// Nine decimals, used for the hand poses, where add_floats gives six. This overload takes float
// arrays and the next one double arrays, so the calls look the same for both.
void add_doubles9(DebugReply &r, const float *v, int n)
{
    r.add("[");
    for (int i = 0; i < n; i++) r.add(i ? ",%.9f" : "%.9f", (double)v[i]);
    r.add("]");
}

void add_doubles9(DebugReply &r, const double *v, int n)
{
    r.add("[");
    for (int i = 0; i < n; i++) r.add(i ? ",%.9f" : "%.9f", v[i]);
    r.add("]");
}

}  // namespace

extern "C" {

// Builds one reply from several sources: the transaction's counters, the OpenGL renderer's pass
// numbers, the admission plan and the last span failure. The members are appended in groups, each
// opening with a comma because it follows what is already in the reply.
void handle_render_pass_stats(int id, const char *)
{
    RenderPassStats s{};
    render_pass_get_stats(&s);
    DebugReply r;
    // A false from begin ends the handler without a send; the other handlers that build a
    // DebugReply follow the same rule.
    if (!r.begin(id, 8192)) return;
    // dropped is filled by position: entries 0 to 5 go out as spu, cd, timer, dma, gpu and other,
    // so reordering the array would mislabel them without any error.
    r.add(",\"plans\":%llu,\"planned\":%llu,\"wanted\":%llu,\"refused\":%llu,\"passes\":%llu,\"aborted\":%llu,"
          "\"discarded\":%llu,\"watchdog\":%llu,\"vram_leaks\":%llu,\"nesting_repairs\":%llu,\"device_reads\":%llu,"
          "\"last_device_read\":\"0x%08X\",\"last_device_read_width\":%u,\"verify_checks\":%llu,"
          "\"verify_mismatch\":%llu,\"dropped\":{\"spu\":%llu,\"cd\":%llu,\"timer\":%llu,\"dma\":%llu,\"gpu\":%llu,"
          "\"other\":%llu},\"last_pass_ms\":%.3f,\"avg_pass_ms\":%.3f,\"avg_begin_ms\":%.3f,\"avg_guest_ms\":%.3f,"
          "\"avg_end_ms\":%.3f,\"avg_restore_ms\":%.3f,\"guest_cycles_last\":%llu,\"disabled\":%d",
          u(s.plans), u(s.planned), u(s.wanted), u(s.refused), u(s.passes), u(s.aborted), u(s.discarded),
          u(s.watchdog), u(s.vram_leaks), u(s.nesting_repairs), u(s.device_reads), s.last_device_read,
          s.last_device_read_width, u(s.verify_checks), u(s.verify_mismatch), u(s.dropped[0]), u(s.dropped[1]),
          u(s.dropped[2]), u(s.dropped[3]), u(s.dropped[4]), u(s.dropped[5]), s.last_pass_ms, s.avg_pass_ms,
          s.avg_begin_ms, s.avg_guest_ms, s.avg_end_ms, s.avg_restore_ms, u(s.guest_cycles_last), s.disabled);

    GlPassDiag d{};
    gl_renderer_pass_diag(&d);
    uint64_t image_bytes = 0;
    const int image_textures = gl_renderer_pass_image_textures(&image_bytes);
    // A cost that is not above 0 is sent as 0, since a negative number turned unsigned would
    // become huge; otherwise it is rounded to whole microseconds, 1234.6 to 1235.
    r.add(",\"promotions\":%llu,\"pass_presents\":%llu,\"blended_presents\":%llu,\"expired\":%llu,"
          "\"late_presents\":%llu,\"unmatched_flips\":%llu,\"early_presents\":%llu,\"cost_us\":%llu,"
          "\"cost_rewarms\":%llu,\"frame_images\":%llu,\"journaled\":%llu,\"image_textures\":%u,"
          "\"image_bytes\":%llu,\"status\":%u,\"backups_reused\":%llu",
          u(d.promotions), u(d.presents), u(d.blends), u(d.expired), u(d.late), u(d.unmatched), u(d.early),
          u(d.cost_us > 0 ? (uint64_t)llround(d.cost_us) : 0), u(d.rewarms), u(d.images),
          u(gl_renderer_pass_journaled()), (unsigned)image_textures, u(image_bytes),
          (unsigned)psx_mod_render_pass_status(), u(gl_renderer_pass_backups_reused()));

    r.add(",\"pass_attempts\":%llu,\"argument_refused\":%llu,\"status_refused\":%llu,\"begin_refused\":%llu,"
          "\"checkpoint_refused\":%llu,\"spans\":%llu,\"span_failures\":%llu,\"local_views\":%llu,"
          "\"local_attempts\":%llu,\"local_status\":%u",
          u(s.pass_attempts), u(s.argument_refused), u(s.status_refused), u(s.begin_refused),
          u(s.checkpoint_refused), u(s.spans), u(s.span_failures), u(s.local_views), u(s.local_attempts),
          (unsigned)psx_mod_render_local_view_status());

    // Twelve numbers known by position. Entries 0 to 2 are printed as they are, 3 to 10 go from
    // microseconds to milliseconds (16667 becomes 16.667), and 11 packs two 32-bit numbers, wanted
    // in the low half and planned in the high. 0x0000000200000005 therefore means 5 wanted and 2
    // planned.
    uint64_t p[12] = {};
    gl_renderer_pass_plan_diag(p);
    const auto ms = [](uint64_t us) { return (double)us / 1000.0; };
    r.add(",\"admission\":{\"plans\":%llu,\"frame\":%llu,\"zero_credit_refusals\":%llu,\"idle_ms\":%.3f,"
          "\"present_ms\":%.3f,\"prior_pass_ms\":%.3f,\"present_reserve_ms\":%.3f,\"spare_ms\":%.3f,"
          "\"frame_ms\":%.3f,\"cost_ms\":%.3f,\"budget_ms\":%.3f,\"wanted\":%u,\"planned\":%u}",
          u(p[0]), u(p[1]), u(p[2]), ms(p[3]), ms(p[4]), ms(p[5]), ms(p[6]), ms(p[7]), ms(p[8]), ms(p[9]), ms(p[10]),
          (unsigned)(p[11] & 0xFFFFFFFFu), (unsigned)(p[11] >> 32));

    add_last_failure(r, s.last_failure);
    char detail[1160];
    json_escape_string(detail, sizeof detail, s.last_abort_detail);
    r.add(",\"last_abort_detail\":\"%s\"", detail);

    // Eight words known by position: a reason, five values printed in hex, and an instruction
    // count split over the last two, low word first. With f[6] = 1 and f[7] = 1 the count is
    // 4294967297. The cast before the shift matters, as shifting a 32-bit value by 32 is
    // undefined.
    uint32_t f[8] = {};
    interp_span_last_failure(f);
    r.add(",\"span_fail\":{\"reason\":%u,\"pc\":\"0x%08X\",\"start\":\"0x%08X\",\"stop\":\"0x%08X\",\"ra\":\"0x%08X\","
          "\"after\":\"0x%08X\",\"insns\":%llu}",
          f[0], f[1], f[2], f[3], f[4], f[5], u((uint64_t)f[6] | (uint64_t)f[7] << 32));
    r.send();
}

// Switches the forced refusal. A request without the on member turns it on, and 0 turns it off.
// The reply carries what the renderer returned, not the number asked for, and the status is read
// after the change.
void handle_render_pass_refuse(int id, const char *request)
{
    const int on = gl_renderer_pass_force_refuse(json_get_int(request, "on", 1) != 0);
    char members[64];
    snprintf(members, sizeof members, "\"on\":%d,\"status\":%u", on, (unsigned)psx_mod_render_pass_status());
    debug_reply_members(id, members);
}

// Arms the dump and answers with the count as asked; a refused folder name returns before anything
// is armed.
void handle_render_pass_dump(int id, const char *request)
{
    char path[kPathMember];
    if (!dump_folder(id, request, path, sizeof path)) return;
    const int count = json_get_int(request, "count", 1);
    gl_renderer_pass_dump_arm(path, count);
    char members[32];
    snprintf(members, sizeof members, "\"count\":%d", count);
    debug_reply_members(id, members);
}

void handle_stereo_dump(int id, const char *request)
{
    char path[kPathMember];
    if (!dump_folder(id, request, path, sizeof path)) return;
    const int count = json_get_int(request, "count", 1);
    // Tested before arming, so a bad count changes nothing in the renderer.
    if (count < 1 || count > kGlStereoCaptures) {
        refuse(id, kStereoCount);
        return;
    }
    gl_renderer_stereo_dump_arm(path, count);
    char members[32];
    snprintf(members, sizeof members, "\"count\":%d", count);
    debug_reply_members(id, members);
}

// Reports stereo pairs from two sides: s holds the transaction's counts, g what the renderer has
// published. The capture list is built first in a separate reply, because its length decides both
// whether the command is refused and how much room the real reply asks for.
void handle_stereo_stats(int id, const char *)
{
    RenderStereoStats s{};
    render_stereo_get_stats(&s);
    GlStereoDiag g{};
    gl_renderer_stereo_diag(&g);
    GlStereoCapture caps[kGlStereoCaptures];
    const int n = gl_renderer_stereo_capture_records(caps, kGlStereoCaptures);
    DebugReply list;
    list.add("[");
    for (int i = 0; i < n; i++) {
        // Takes the first 24 bytes of pose as two eyes of three 32-bit offsets, the left eye
        // first.
        int32_t view[2][3];
        memcpy(view, caps[i].pose, sizeof view);
        list.add("%s{\"pair_id\":%llu,\"guest_cycle\":%llu,\"width\":%u,\"height\":%u,\"left_eye\":0,\"right_eye\":1,"
                 "\"view_offset\":[[%d,%d,%d],[%d,%d,%d]]}",
                 i ? "," : "", u(caps[i].sequence), u(caps[i].stamp), (unsigned)caps[i].w, (unsigned)caps[i].h,
                 view[0][0], view[0][1], view[0][2], view[1][0], view[1][1], view[1][2]);
    }
    list.add("]");
    // Refused before r begins, so the client gets one reply, the error. The list has to stay below
    // 32768 bytes.
    if (list.size() >= kCaptureBuffer) {
        refuse(id, kCaptureOverflow);
        return;
    }
    DebugReply r;
    if (!r.begin(id, 4096 + list.size())) return;
    // The hashes go out as strings of sixteen hex digits: a JSON reader that keeps numbers as
    // doubles could not hold all 64 bits, as doubles are exact only up to 2^53.
    r.add(",\"attempts\":%llu,\"pairs\":%llu,\"refused\":%llu,\"failed\":%llu,\"shed\":%llu,\"status\":%u,"
          "\"last_pair_id\":%llu,\"last_guest_cycle\":%llu,\"eye_cycles\":[%llu,%llu],"
          "\"eye_hashes\":[\"%016llx\",\"%016llx\"],\"eye_view\":[[%d,%d,%d],[%d,%d,%d]],\"last_eye\":%d,"
          "\"last_failure\":",
          u(s.attempts), u(s.pairs), u(s.refused), u(s.failed), u(s.shed), (unsigned)psx_mod_render_stereo_status(),
          u(s.last_pair_id), u(s.last_guest_cycle), u(s.eye_cycles[0]), u(s.eye_cycles[1]), u(s.eye_hashes[0]),
          u(s.eye_hashes[1]), s.eye_view[0][0], s.eye_view[0][1], s.eye_view[0][2], s.eye_view[1][0],
          s.eye_view[1][1], s.eye_view[1][2], s.last_eye);
    r.add_string(s.last_failure ? s.last_failure : "");
    r.add(",\"last_failed_attempt\":%llu,\"last_failed_eye\":%d,\"last_failed_reason\":", u(s.last_failed_attempt),
          s.last_failed_eye);
    r.add_string(s.last_failed_reason ? s.last_failed_reason : "");
    r.add(",\"retained_pair_id\":%llu,\"shedding\":%d,\"shed_streak\":%llu,\"shed_streak_ms\":%u,"
          "\"shed_streak_max\":%llu,\"stale_frames\":%llu,\"budget_resets\":%llu,\"budget_ms\":%.3f,"
          "\"budget_source\":%u,\"checkpoint_saves\":%llu,\"checkpoint_reuses\":%llu,\"checkpoint_ram_bytes\":%llu,"
          "\"last_pair_age_ms\":%llu,\"last_pair_ms\":%.3f,\"avg_pair_ms\":%.3f",
          u(s.retained_pair_id), s.shedding, u(s.shed_streak), s.shed_streak_ms, u(s.shed_streak_max),
          u(s.stale_frames), u(s.budget_resets), s.budget_ms, s.budget_source, u(s.checkpoint_saves),
          u(s.checkpoint_reuses), u(s.checkpoint_ram_bytes), u(s.last_pair_age_ms), s.last_pair_ms, s.avg_pair_ms);
    r.add(",\"published\":{\"valid\":%d,\"pair_id\":%llu,\"guest_cycle\":%llu,\"width\":%d,\"height\":%d,"
          "\"staged_mask\":%d,\"mode\":%d,\"presents\":%llu}",
          g.valid, u(g.sequence), u(g.stamp), g.w, g.h, g.staged, g.mode, u(g.presents));
    r.add(",\"captures\":%s", list.text.c_str());
    r.send();
}

void handle_openxr_stats(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    add_openxr_stats(r);
    r.send();
}

// Sends both eyes as one array. Positions, orientations and fields of view are printed to six
// decimals, while rotation_q12, translation and projection_q16 go out as the integers they are
// stored as, so the client does any scaling.
void handle_openxr_views(int id, const char *)
{
    PsxOpenXrStats s;
    memset(&s, 0, sizeof s);
    psx_openxr_stats(&s);
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    r.add(",\"predicted_time\":%llu,\"submitted_pair_id\":%llu,\"submitted_guest_cycle\":%llu,"
          "\"submitted_predicted_time\":%llu,\"eyes\":[",
          u(s.predicted_time), u(s.submitted_pair_id), u(s.submitted_guest_cycle), u(s.submitted_predicted_time));
    for (int e = 0; e < 2; e++) {
        const PsxOpenXrView &v = s.eye_view[e];
        r.add("%s{\"eye\":%d,\"position_m\":", e ? "," : "", e);
        add_floats(r, s.eye_pose[e].position_m, 3);
        r.add(",\"orientation_xyzw\":");
        add_floats(r, s.eye_pose[e].orientation_xyzw, 4);
        r.add(",\"fov_lrud\":");
        add_floats(r, s.fov_lrud[e], 4);
        r.add(",\"rotation_q12\":");
        add_array(r, "%d", v.rotation_q12, 9);
        r.add(",\"translation\":");
        add_array(r, "%d", v.translation, 3);
        r.add(",\"projection_q16\":");
        add_array(r, "%d", v.projection_q16, 4);
        r.add("}");
    }
    r.add("]");
    r.send();
}

// Sends one snapshot of the VR input, with the two-element arrays in stored order. p1_source is
// not part of that snapshot: it asks the pad code about slot 0 while the reply is being built.
void handle_openxr_input(int id, const char *)
{
    PsxOpenXrInput in;
    memset(&in, 0, sizeof in);
    psx_openxr_input_snapshot(&in);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"sequence\":%llu,\"synthetic\":%u,\"focused\":%u,\"active\":[%u,%u],"
          "\"stick\":[[%.6f,%.6f],[%.6f,%.6f]],\"trigger\":[%.6f,%.6f],\"squeeze\":[%.6f,%.6f],"
          "\"trigger_active\":[%u,%u],\"squeeze_active\":[%u,%u],\"buttons\":[%u,%u],\"buttons_active\":[%u,%u],"
          "\"p1_source\":%d",
          u(in.sequence), in.synthetic, in.focused, in.active[0], in.active[1], (double)in.stick[0][0],
          (double)in.stick[0][1], (double)in.stick[1][0], (double)in.stick[1][1], (double)in.trigger[0],
          (double)in.trigger[1], (double)in.squeeze[0], (double)in.squeeze[1], in.trigger_active[0],
          in.trigger_active[1], in.squeeze_active[0], in.squeeze_active[1], in.buttons[0], in.buttons[1],
          in.buttons_active[0], in.buttons_active[1], mod_controller_source_present(0) ? 1 : 0);
    r.send();
}

void handle_openxr_hands(int id, const char *)
{
    PsxOpenXrHands h;
    memset(&h, 0, sizeof h);
    // Set after the memset, which would wipe it, and before the call, so that the structure
    // arrives with its size filled in.
    h.size = sizeof h;
    psx_mod_openxr_hands(&h);
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    r.add(",\"sequence\":%llu,\"synthetic\":%u,\"focused\":%u,\"origin_valid\":%u,\"predicted_time\":%llu,"
          "\"age_ms\":%u,\"origin_position_m\":",
          u(h.sequence), h.synthetic, h.focused, h.origin_valid, u(h.predicted_time), h.age_ms);
    add_doubles9(r, h.origin_position_m, 3);
    r.add(",\"origin_orientation_xyzw\":");
    add_doubles9(r, h.origin_orientation_xyzw, 4);
    r.add(",\"pose\":[");
    // Nested as pose[hand][k], two by two, so the four poses keep the structure's order; a comma
    // goes before each element but the first.
    for (int hand = 0; hand < 2; hand++) {
        r.add(hand ? ",[" : "[");
        for (int k = 0; k < 2; k++) {
            const PsxOpenXrHandPose &p = h.pose[hand][k];
            r.add("%s{\"active\":%u,\"flags\":%u,\"position_m\":", k ? "," : "", p.active, p.flags);
            add_doubles9(r, p.position_m, 3);
            r.add(",\"orientation_xyzw\":");
            add_doubles9(r, p.orientation_xyzw, 4);
            r.add("}");
        }
        r.add("]");
    }
    r.add("]");
    r.send();
}

// Recentres and switches the VR interface, then answers with the statistics read after the change.
// The recentre comes first and is not undone when the enable that follows is refused.
void handle_openxr_control(int id, const char *request)
{
    if (json_get_int(request, "recenter", 0) != 0) psx_mod_openxr_recenter();
    // -1 stands for no request: an absent or negative enable leaves the state alone, 0 asks for
    // off, and a positive number is passed on as 1.
    const int enable = json_get_int(request, "enable", -1);
    if (enable >= 0 && !psx_mod_openxr_enable(enable != 0 ? 1 : 0)) {
        refuse(id, kXrEnable);
        return;
    }
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    add_openxr_stats(r);
    r.send();
}

// The null row marks the end and must stay last, as debug_commands_register is given no count.
const DebugCommandRow g_host_render_pass_commands[] = {
    {"render_pass_stats", handle_render_pass_stats},
    {"openxr_stats", handle_openxr_stats},
    {"openxr_views", handle_openxr_views},
    {"openxr_control", handle_openxr_control},
    {"openxr_input", handle_openxr_input},
    {"openxr_hands", handle_openxr_hands},
    {"stereo_stats", handle_stereo_stats},
    {"stereo_dump", handle_stereo_dump},
    {"render_pass_dump", handle_render_pass_dump},
    {"render_pass_refuse", handle_render_pass_refuse},
    {nullptr, nullptr},
};

void render_pass_commands_install(void) { debug_commands_register(g_host_render_pass_commands); }

}  // extern "C"
