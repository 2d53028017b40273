/*
 * Holds a 32-bit ARGB pixel buffer that can be premultiplied in place while still answering
 * straight-colour reads exactly. Premultiply first counts the pixels whose colour would not
 * survive a premultiply/unpremultiply round trip and reserves room for them. It then converts the
 * pixels, storing the original value of each lossy one in m_inexact in increasing index order.
 * GetStraightPixel reads through that list, and MakeStraight rebuilds a straight buffer from it.
 * GetPixels and LockBits call MakeStraight first, so memory handed out for writing always holds
 * straight values, and a locked image refuses to premultiply. Each image takes a serial from one
 * process-wide counter.
 */
#include "QKFramework/Utilities/Graphics/BitmapImage.h"

#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Utilities/Graphics/PremultipliedAlpha.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>

namespace QK
{

namespace
{

// Relaxed order is enough for distinct numbers; the first serial is 1.
std::uint64_t NextSerial() noexcept
{
    static std::atomic<std::uint64_t> serial{0};
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

// For each alpha, the channel values that come back exactly from their premultiplied form: bit
// c % 64 of word c / 64.
using RoundTrips = std::array<std::array<std::uint64_t, 4>, 256>;

// Worked out on first use, once for the process.
const RoundTrips& GetRoundTrips() noexcept
{
    // A function-local static, so the 256 × 256 trials run once even with several threads.
    static const RoundTrips roundTrips = []
    {
        RoundTrips survivors{};
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
            for (std::uint32_t channel = 0; channel < 256; ++channel)
            {
                // Only red is tried, with the other channels zero; KeepsColour applies the same
                // bits to green and blue.
                const std::uint32_t straight = alpha << 24 | channel << 16;
                if ((UnpremultiplyArgb(PremultiplyArgb(straight)) >> 16 & 0xFF) == channel)
                    survivors[alpha][channel / 64] |= std::uint64_t{1} << (channel % 64);
            }
        return survivors;
    }();
    return roundTrips;
}

// Whether the straight colour comes back exactly from its premultiplied form.
bool KeepsColour(const RoundTrips& roundTrips, std::uint32_t straight) noexcept
{
    // The alpha byte picks the row, and all three colour channels must survive.
    const std::array<std::uint64_t, 4>& survivors = roundTrips[straight >> 24];
    const auto survives = [&survivors](std::uint32_t channel) { return (survivors[channel / 64] >> (channel % 64)) & 1; };
    return survives(straight >> 16 & 0xFF) && survives(straight >> 8 & 0xFF) && survives(straight & 0xFF);
}

// Calls visit(index) for each of count pixels that premultiplying changes: neither opaque nor
// transparent black. Opaque pixels, most of an image, are passed over a block at a time.
template <class Visit> void ForEachChangingPixel(const std::uint32_t* pixels, std::size_t count, Visit&& visit)
{
    // Alpha below 0xFF and not the all-zero pixel: exactly the pixels premultiplying alters.
    const auto visitChanging = [&](std::size_t start, std::size_t end)
    {
        for (std::size_t index = start; index < end; ++index)
            if (pixels[index] < 0xFF000000u && pixels[index] != 0)
                visit(index);
    };
    constexpr std::size_t kBlock = 16;
    const std::size_t blocks = count / kBlock * kBlock;
    for (std::size_t start = 0; start < blocks; start += kBlock)
    {
        // The AND keeps 0xFF in the top byte only if every pixel in the block is opaque, so an
        // opaque block costs one compare. One 0x80FFFFFF pixel makes the block be scanned pixel by
        // pixel.
        std::uint32_t all = 0xFFFFFFFFu;
        for (std::size_t index = 0; index < kBlock; ++index)
            all &= pixels[start + index];
        if (all < 0xFF000000u)
            visitChanging(start, start + kBlock);
    }
    // The tail: with 35 pixels the blocks cover 32, and the last 3 are checked here.
    visitChanging(blocks, count);
}

// Left as they come from the allocator: the caller clears them or writes every one.
std::shared_ptr<std::uint32_t[]> MakePixels(std::uint64_t count)
{
    // Zero, too large and out-of-memory all surface through ThrowBadAlloc.
    if (count == 0 || count > kMaxDecodedPixels)
        ThrowBadAlloc();
    try
    {
        return std::shared_ptr<std::uint32_t[]>(new std::uint32_t[static_cast<std::size_t>(count)]);
    }
    catch (const std::bad_alloc&)
    {
        ThrowBadAlloc();
    }
}

} // namespace

BitmapImage::BitmapImage(std::uint32_t width, std::uint32_t height, Uncleared)
    : m_width(width), m_height(height), m_pixels(MakePixels(std::uint64_t{width} * height)), m_serial(NextSerial())
{
}

BitmapImage::BitmapImage(std::uint32_t width, std::uint32_t height) : BitmapImage(width, height, Uncleared{})
{
    std::fill_n(m_pixels.get(), std::size_t{m_width} * m_height, 0u);
}

BitmapImage::BitmapImage(DecodedImage&& decoded) : BitmapImage(decoded.width, decoded.height, Uncleared{})
{
    // Four bytes per pixel exactly, or the image is refused. Resetting decoded afterwards frees
    // its buffer.
    if (decoded.pixels.size() != std::size_t{m_width} * m_height * 4)
        ThrowBadAlloc();
    std::memcpy(m_pixels.get(), decoded.pixels.data(), decoded.pixels.size());
    decoded = DecodedImage{};
}

std::unique_ptr<BitmapImage> BitmapImage::FromPng(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                                                  std::uint32_t height)
{
    std::unique_ptr<BitmapImage> image(new BitmapImage(width, height, Uncleared{}));
    // The pixels start uncleared; a failed decode discards the whole image.
    if (!DecodePngInto(data, size, width, height, image->GetPixels()))
        return nullptr;
    return image;
}

std::uint32_t* BitmapImage::GetPixels()
{
    // Callers write through this pointer, so a premultiplied image is converted back first; this
    // can throw on allocation.
    MakeStraight();
    return m_pixels.get();
}

std::uint32_t BitmapImage::GetStraightPixel(std::size_t index) const noexcept
{
    const std::uint32_t held = m_pixels[index];
    // Opaque pixels read the same either way, so only the others need the lookup.
    if (!m_premultiplied || (held >> 24) == 0xFF)
        return held;
    // lower_bound relies on m_inexact being sorted by index, which holds because Premultiply
    // appends while walking forward.
    const auto inexact = std::lower_bound(m_inexact.begin(), m_inexact.end(), index,
                                          [](const auto& entry, std::size_t at) { return entry.first < at; });
    if (inexact != m_inexact.end() && inexact->first == index)
        return inexact->second;
    return UnpremultiplyArgb(held);
}

bool BitmapImage::Premultiply() noexcept
{
    if (m_premultiplied)
        return true;
    // While locked, the pixels are left as they are and false is returned.
    if (m_locked)
        return false;
    const std::size_t count = std::size_t{m_width} * m_height;
    std::uint32_t* pixels = m_pixels.get();
    // Everything that can fail happens before the first pixel changes: the room for the
    // colours that premultiplying loses is taken first.
    const RoundTrips& roundTrips = GetRoundTrips();
    std::size_t lost = 0;
    ForEachChangingPixel(pixels, count,
                         [&](std::size_t index) { lost += KeepsColour(roundTrips, pixels[index]) ? 0 : 1; });
    try
    {
        // With the room reserved, emplace_back below cannot reallocate. A failed reserve returns
        // false before any pixel changes.
        m_inexact.reserve(lost);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    ForEachChangingPixel(pixels, count,
                         [&](std::size_t index)
                         {
                             const std::uint32_t straight = pixels[index];
                             if (!KeepsColour(roundTrips, straight))
                                 m_inexact.emplace_back(static_cast<std::uint32_t>(index), straight);
                             pixels[index] = PremultiplyArgb(straight);
                         });
    m_premultiplied = true;
    return true;
}

void BitmapImage::MakeStraight()
{
    if (!m_premultiplied)
        return;
    const std::size_t count = std::size_t{m_width} * m_height;
    // A fresh buffer is filled because GetStraightPixel still reads the old one. If allocation
    // throws, the image stays premultiplied.
    std::shared_ptr<std::uint32_t[]> straight = MakePixels(count);
    for (std::size_t index = 0; index < count; ++index)
        straight[index] = GetStraightPixel(index);
    m_pixels = std::move(straight);
    m_inexact.clear();
    // clear keeps capacity; shrink_to_fit gives the reserved room back.
    m_inexact.shrink_to_fit();
    m_premultiplied = false;
}

bool BitmapImage::IsOpaque(const RectL& rect) const noexcept
{
    // An empty or out-of-bounds rect counts as not opaque.
    if (!Contains(rect))
        return false;
    for (std::int32_t y = 0; y < rect.height; ++y)
    {
        // Held pixels are read without conversion; only the alpha byte is tested.
        const std::uint32_t* row = GetHeldPixels() + (static_cast<std::size_t>(rect.y) + y) * m_width + rect.x;
        for (std::int32_t x = 0; x < rect.width; ++x)
            if ((row[x] >> 24) != 0xFF)
                return false;
    }
    return true;
}

bool BitmapImage::Contains(const RectL& rect) const noexcept
{
    // The 64-bit sums keep x + width from overflowing: x = 2147483647 with width 1 is refused, not
    // wrapped.
    return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
           std::int64_t{rect.x} + rect.width <= m_width && std::int64_t{rect.y} + rect.height <= m_height;
}

// The second argument is ignored. The pointer is at rect's corner, and rows stay m_width pixels
// apart.
std::uint32_t* BitmapImage::LockBits(const RectL& rect, std::uint32_t)
{
    if (m_locked)
    {
        m_lastStatus = kStatusWrongState;
        return nullptr;
    }
    if (!Contains(rect))
    {
        m_lastStatus = kStatusInvalidParameter;
        return nullptr;
    }
    try
    {
        // An allocation failure while making the pixels straight leaves the image unlocked, with
        // kStatusOutOfMemory recorded.
        MakeStraight();
    }
    catch (const std::exception&)
    {
        m_lastStatus = kStatusOutOfMemory;
        return nullptr;
    }
    m_locked = true;
    return m_pixels.get() + static_cast<std::size_t>(rect.y) * m_width + static_cast<std::size_t>(rect.x);
}

bool BitmapImage::GetPixel(std::int64_t x, std::int64_t y, std::uint32_t& argb)
{
    // Coordinates are 64-bit, so negative or huge values are rejected without wrapping, leaving
    // argb 0.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
    {
        m_lastStatus = kStatusInvalidParameter;
        argb = 0;
        return false;
    }
    argb = GetStraightPixel(static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x));
    return true;
}

} // namespace QK
