// The dump writer on the program's one PNG encoder; see texture_dump_png.h.
#include "textures/texture_dump_png.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "gpu/png_write.h"
#include "platform/psx_clock.h"
#include "platform/psx_files.h"

namespace duck_texture {

namespace {

// Temporaries are numbered from the clock at start-up, so a writer after a
// restart does not meet the names of one that was killed.
std::atomic<uint64_t> s_dump_sequence{psx_host_time_ns()};
// one PNG encoded and written at a time: dumps come in bursts of many
std::mutex s_png_writer;

int vector_sink(void* ctx, const void* data, size_t len)
{
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + len);
    return 1;
}

} // namespace

void write_dump_png(const std::filesystem::path& target, const uint8_t* rgba, uint32_t width, uint32_t height)
{
    std::filesystem::path temporary = target;
    temporary += ".partial-" + std::to_string(++s_dump_sequence);

    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec)
            throw std::runtime_error("cannot create texture dump directory: " + ec.message());
    }
    // of any kind, even a dangling link: never written over
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
        return;

    {
        std::lock_guard<std::mutex> lock(s_png_writer);
        std::vector<uint8_t> bytes;
        const uint64_t size = png_file_size(width, height, 4);
        if (!rgba || size == 0)
            throw std::runtime_error("cannot write texture dump PNG");
        try {
            bytes.reserve((size_t)size);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("cannot write texture dump PNG");
        }
        if (!png_write_image(vector_sink, &bytes, rgba, width, height, 4))
            throw std::runtime_error("cannot write texture dump PNG");
        std::string error;
        if (!psx::create_file_exclusive(temporary, bytes.data(), bytes.size(), &error))
            throw std::runtime_error(error.rfind("write failed", 0) == 0 ? "cannot write texture dump PNG"
                                                                           : "cannot create temporary texture dump PNG");
    }

    const psx::PublishResult published = psx::publish_no_replace(temporary, target);
    if (published != psx::PublishResult::published)
        std::filesystem::remove(temporary, ec); // another writer's file holds the name, or the move failed
    if (published == psx::PublishResult::failed)
        throw std::runtime_error("cannot publish texture dump PNG");
}

} // namespace duck_texture
