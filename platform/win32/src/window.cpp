// Stand-in windows: a client area of 0x00RRGGBB pixels that Present writes
// into and that can be saved as a PNG file.
#include <win32_standin.h>

#include <mutex>
#include <png.h>
#include <set>

namespace {

// One window: width * height pixels, all 0 at creation. Its handle is this struct's address.
struct Window {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// live holds every window created and not yet destroyed. Find accepts a handle only if it is in
// this set, so a destroyed or foreign handle is refused rather than dereferenced.
struct WindowTable {
    std::mutex lock;
    std::set<Window*> live;
};

WindowTable& Windows()
{
    static WindowTable* table = new WindowTable;  // outlives every static destructor that may still call in
    return *table;
}

// The window behind a handle, or null for an unknown one. Caller holds the lock.
Window* Find(WindowTable& table, HWND handle)
{
    Window* window = reinterpret_cast<Window*>(handle);
    return table.live.count(window) ? window : nullptr;
}

}  // namespace

HWND StandInCreateWindow(int clientWidth, int clientHeight)
{
    // Negative sizes become 0, which leaves an empty pixel vector. Such a window returns null
    // pixels and cannot be saved.
    if (clientWidth < 0) clientWidth = 0;
    if (clientHeight < 0) clientHeight = 0;
    Window* window = new Window{clientWidth, clientHeight, {}};
    // Multiplied as size_t, so a large size such as 50000 x 50000 does not overflow int.
    window->pixels.assign(static_cast<size_t>(clientWidth) * static_cast<size_t>(clientHeight), 0u);
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> guard(table.lock);
    table.live.insert(window);
    return reinterpret_cast<HWND>(window);
}

void StandInDestroyWindow(HWND handle)
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> guard(table.lock);
    Window* window = Find(table, handle);
    // An unknown handle, or a second destroy of the same one, does nothing.
    if (!window) return;
    table.live.erase(window);
    delete window;
}

StandInWindowPixels StandInGetWindowPixels(HWND handle)
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> guard(table.lock);
    Window* window = Find(table, handle);
    if (!window) return StandInWindowPixels{nullptr, 0, 0};
    // The pointer is into the window's own vector and stays valid after the lock is released only
    // while the window lives.
    return StandInWindowPixels{window->pixels.empty() ? nullptr : window->pixels.data(), window->width, window->height};
}

bool StandInSaveWindowPng(HWND handle, const char* path)
{
    if (!path) return false;
    std::vector<png_byte> rgb;
    int width = 0;
    int height = 0;
    {
        // The pixels are copied under the lock and the file is written after it is released, so
        // disk I/O never holds the table.
        WindowTable& table = Windows();
        std::lock_guard<std::mutex> guard(table.lock);
        Window* window = Find(table, handle);
        if (!window || window->width == 0 || window->height == 0) return false;
        width = window->width;
        height = window->height;
        rgb.resize(window->pixels.size() * 3);
        for (size_t i = 0; i < window->pixels.size(); ++i) {
            const uint32_t pixel = window->pixels[i];
            // A pixel 0x00123456 becomes the bytes 0x12, 0x34, 0x56 (R, G, B), and its top byte is
            // dropped.
            rgb[i * 3 + 0] = static_cast<png_byte>(pixel >> 16);
            rgb[i * 3 + 1] = static_cast<png_byte>(pixel >> 8);
            rgb[i * 3 + 2] = static_cast<png_byte>(pixel);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of width * 3 means packed rows with no padding. libpng returns nonzero on
    // success.
    const int ok = png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

int StandInLiveWindowCount()
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> guard(table.lock);
    return static_cast<int>(table.live.size());
}
