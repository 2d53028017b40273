/*
 * Tests for LBitmap: loading and caching images, decoding them lazily or ahead of use,
 * sub-bitmaps, locked pixel access, colorizing, filled bitmaps, error texts and identities. Images
 * come from resource names starting with "::" or from PNG files that TempFolder writes and
 * EncodePng builds from byte arrays stored as B, G, R, A per pixel. Pixels are compared as packed
 * ARGB words through Argb, so the expected values are hex literals. The cache-count checks are
 * taken relative to the count at the start of each test, because other tests may leave bitmaps
 * cached.
 */
#include "QKFramework/Utilities/Graphics/Bitmap.h"

#include "PngTestImages.h"
#include "QKFramework/Utilities/Graphics/Colorizer.h"
#include "QKFramework/Utilities/Graphics/PngDecoder.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace QK
{
namespace
{

using TestSupport::TempFolder;

// Packs a colour into one ARGB word so that GetPixel results can be compared with hex literals.
std::uint32_t Argb(const ColorRGBA& color)
{
    return color.ToARGB();
}

// Builds a solid colorizer with a single colour; the tint tests use it as the colour that pixels
// move toward.
ConstRCPtr<LColorizer> Solid(const ColorRGBA& color)
{
    return ConstRCPtr<LColorizer>(new LColorizer(u"Tint", LColorizer::kSolid, color));
}

// Writes the bitmap's pixels as a PNG where VEDIDU_PICTURES_DIR names a folder, for a person
// to look at.
void SavePicture(const ConstRCPtr<LBitmap>& bitmap, const std::string& name)
{
    // With the variable unset, the function returns at once and writes nothing, so the tests never
    // depend on it.
    const char* folder = std::getenv("VEDIDU_PICTURES_DIR");
    if (!folder)
        return;
    std::vector<std::uint8_t> bgra;
    for (std::int32_t y = 0; y < bitmap->GetHeight(); ++y)
        for (std::int32_t x = 0; x < bitmap->GetWidth(); ++x)
        {
            const std::uint32_t argb = Argb(bitmap->GetPixel(x, y));
            // Shifting by 0, 8, 16 and 24 emits the low byte first, which gives B, G, R, A order,
            // the same layout that EncodePng takes.
            for (int shift : {0, 8, 16, 24})
                bgra.push_back(static_cast<std::uint8_t>(argb >> shift));
        }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
        << TestSupport::EncodePng(static_cast<std::uint32_t>(bitmap->GetWidth()),
                                  static_cast<std::uint32_t>(bitmap->GetHeight()), bgra);
}

// Passes only if call throws a std::exception whose what() text equals text exactly, so the tests
// pin the full message, including the source location it names.
void ExpectError(const std::function<void()>& call, const std::string& text)
{
    try
    {
        call();
        // Reached only when call returns normally, which turns a missing exception into a test
        // failure instead of a silent pass.
        ADD_FAILURE() << "no exception, expected " << text;
    }
    catch (const std::exception& error)
    {
        EXPECT_EQ(error.what(), text);
    }
}

TEST(BitmapTest, ResourcesLoadOnceForEveryCaseOfTheirName)
{
    // The baseline is taken first, so each count below is compared against it rather than against
    // an absolute number.
    const std::size_t cached = LBitmap::GetCacheCount();
    {
        const ConstRCPtr<LBitmap> knob = LBitmap::LoadBitmap(u"::knob.png");
        ASSERT_TRUE(knob);
        EXPECT_EQ(knob->GetRect(), (RectL{0, 0, 3, 2}));
        EXPECT_NE(knob->GetHandle(), 0u);
        EXPECT_EQ(Argb(knob->GetPixel(0, 0)), 0xFFFF0000u);
        EXPECT_EQ(Argb(knob->GetPixel(1, 0)), 0x8000FF00u);
        EXPECT_EQ(Argb(knob->GetPixel(2, 1)), 0x280A141Eu);
        // The resource name matches in any case, so all three spellings return the same object and
        // add one cache entry between them.
        EXPECT_EQ(LBitmap::LoadBitmap(u"::KNOB.PNG").Get(), knob.Get());
        EXPECT_EQ(LBitmap::LoadBitmap(u"::Knob.Png").Get(), knob.Get());
        EXPECT_EQ(LBitmap::GetCacheCount(), cached + 1);
        // The cache key is the upper-cased name, which is why the mixed-case lookups above all hit
        // it.
        EXPECT_TRUE(knob->GetCacheKey().IsEqual(u"::KNOB.PNG"));

        // Names that load nothing give null and leave the cache as it was.
        for (const char16_t* name : {u"::missing.png", u"::broken.png", u"::empty.png", u"::", u"",
                                     u"/no/such/file.png"})
            EXPECT_FALSE(LBitmap::LoadBitmap(name)) << NString(name).GetString();
        // Failed loads add no entry, so the count still shows only the knob.
        EXPECT_EQ(LBitmap::GetCacheCount(), cached + 1);
    }
    // The last outside release takes the entry out and ends the bitmap.
    EXPECT_EQ(LBitmap::GetCacheCount(), cached);
    // Since the entry went with the last reference, loading again decodes a fresh bitmap and adds
    // the entry back.
    const ConstRCPtr<LBitmap> again = LBitmap::LoadBitmap(u"::knob.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(LBitmap::GetCacheCount(), cached + 1);
}

TEST(BitmapTest, FilesLoadByPathAndCorruptOnesGiveNull)
{
    TempFolder folder;
    const std::string knob = TestSupport::EncodePng(3, 2, TestSupport::kKnobPixels);
    // Unlike resource names, file paths are kept case-sensitive: "Knob.png" and "knob.png" are
    // separate files with different sizes (3 and 1 wide), and they load as two bitmaps.
    folder.WriteFile("Knob.png", knob);
    folder.WriteFile("knob.png", TestSupport::EncodePng(1, 1, {1, 2, 3, 255}));
    folder.WriteFile("truncated.png", knob.substr(0, knob.size() / 2));
    std::string corrupt = knob;
    // Flipping every bit of one byte inside the file breaks its data while leaving the length
    // unchanged.
    corrupt[40] = static_cast<char>(corrupt[40] ^ 0xFF);
    folder.WriteFile("corrupt.png", corrupt);
    folder.WriteFile("text.png", "hello");
    folder.WriteFile("empty.png", "");
    // A pipe's opening would wait for a writer: it is no picture.
    ASSERT_TRUE(TestSupport::MakePipe(folder / "pipe.png"));

    const std::size_t cached = LBitmap::GetCacheCount();
    const ConstRCPtr<LBitmap> upper = LBitmap::LoadBitmap(WString((folder / "Knob.png").c_str()));
    const ConstRCPtr<LBitmap> lower = LBitmap::LoadBitmap(WString((folder / "knob.png").c_str()));
    ASSERT_TRUE(upper && lower);
    // The two case variants must not share a cache entry, otherwise the 1-wide file would come
    // back as the 3-wide one.
    EXPECT_NE(upper.Get(), lower.Get());
    EXPECT_EQ(upper->GetWidth(), 3);
    EXPECT_EQ(lower->GetWidth(), 1);
    // The same exact path hits the cache and returns the same object.
    EXPECT_EQ(LBitmap::LoadBitmap(WString((folder / "Knob.png").c_str())).Get(), upper.Get());
    EXPECT_EQ(Argb(upper->GetPixel(0, 1)), 0xFFFFFFFFu);

    // The guard records whether anything blocked opening the pipe; Waited() is checked after the
    // failing loads below.
    const TestSupport::PipeWaitGuard guard({folder / "pipe.png"});
    for (const char* name :
         {"truncated.png", "corrupt.png", "text.png", "empty.png", "missing.png", "pipe.png", ""})
        EXPECT_FALSE(LBitmap::LoadBitmap(WString((folder / name).c_str()))) << name;
    EXPECT_FALSE(guard.Waited()) << "a picture was waited for at a pipe";
    // Only upper and lower were cached; none of the seven failing names adds an entry.
    EXPECT_EQ(LBitmap::GetCacheCount(), cached + 2);
}

// The PNG with its compressed pixels cut to half, every chunk's checksum right: the header
// reads well, the pixels do not decode.
std::string WithPixelsCutShort(const std::string& png)
{
    // Reads the 4-byte big-endian word at the given offset of the source PNG, which is how chunk
    // lengths are stored.
    const auto bigEndian = [&](std::size_t at) {
        return std::uint32_t{static_cast<std::uint8_t>(png[at])} << 24 |
               std::uint32_t{static_cast<std::uint8_t>(png[at + 1])} << 16 |
               std::uint32_t{static_cast<std::uint8_t>(png[at + 2])} << 8 | static_cast<std::uint8_t>(png[at + 3]);
    };
    // Builds one chunk as length, type, data and CRC, with the CRC taken over type and data only,
    // so the shortened chunk still passes a checksum check.
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string bytes;
        // The initializer list holds a single word, so this loop runs once and writes the 4-byte
        // length.
        for (const std::uint32_t word : {static_cast<std::uint32_t>(data.size())})
            for (int shift : {24, 16, 8, 0})
                bytes += static_cast<char>(word >> shift);
        bytes += type + data;
        // The CRC starts 4 bytes in, which skips the length field, matching what PNG checksums
        // cover.
        const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data() + 4),
                                static_cast<uInt>(bytes.size() - 4));
        for (int shift : {24, 16, 8, 0})
            bytes += static_cast<char>(crc >> shift);
        return bytes;
    };
    // The first 8 bytes are the PNG signature and are copied unchanged; chunks start after them.
    std::string result = png.substr(0, 8);
    // Each chunk takes length + 12 bytes: 4 for the length, 4 for the type, the data, and 4 for
    // the CRC. The loop stops when fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        const std::uint32_t length = bigEndian(at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        // Only IDAT chunks are rebuilt, keeping half of their data; IHDR and the rest are copied
        // byte for byte, so the size still reads correctly.
        result += type == "IDAT" ? chunk(type, data.substr(0, data.size() / 2)) : png.substr(at, length + 12);
        at += length + 12;
    }
    return result;
}

TEST(BitmapTest, ImagesAreDecodedWhenFirstNeededAndOnlyOnce)
{
    TempFolder folder;
    std::vector<std::uint8_t> pixels(40 * 30 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 160);
    const std::string png = TestSupport::EncodePng(40, 30, pixels);
    folder.WriteFile("sheet.png", png);
    // Turns the B, G, R, A bytes at (x, y) into an ARGB word, the form GetPixel returns after
    // Argb.
    const auto pixelOf = [&](std::int32_t x, std::int32_t y) {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 4];
        return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    };

    // Each way of needing the pixels decodes them; sizes and sub-bitmaps need only the header.
    const std::pair<const char*, std::function<void(const ConstRCPtr<LBitmap>&)>> firstUses[] = {
        {"GetPixel", [&](const ConstRCPtr<LBitmap>& b) { EXPECT_EQ(Argb(b->GetPixel(3, 2)), pixelOf(8, 7)); }},
        {"Clone", [&](const ConstRCPtr<LBitmap>& b) { EXPECT_EQ(Argb(b->Clone()->GetPixel(3, 2)), pixelOf(8, 7)); }},
        {"GetBitmapData",
         [&](const ConstRCPtr<LBitmap>& b) { EXPECT_EQ(*b->GetBitmapData()->GetPixelAddress(8, 7), pixelOf(8, 7)); }},
        {"colorizing", [&](const ConstRCPtr<LBitmap>& b) {
             // A solid red tint at strength 0 must leave the pixel as it was, so this still reads
             // the source pixel at (8, 7).
             const ConstRCPtr<LBitmap> tinted = LBitmap::LoadColorizedBitmap(Solid({1, 0, 0, 1}), 0.0f, 0, 0, b, nullptr);
             EXPECT_EQ(Argb(tinted->GetPixel(3, 2)), pixelOf(8, 7));
         }},
    };
    for (const auto& [use, call] : firstUses)
    {
        SCOPED_TRACE(use);
        // Each iteration loads the sheet again. The previous bitmap and its part went out of
        // scope, and the cache drops entries on last release, so this gives a fresh, undecoded
        // bitmap each time.
        const ConstRCPtr<LBitmap> sheet = LBitmap::LoadBitmap(WString((folder / "sheet.png").c_str()));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->GetRect(), (RectL{0, 0, 40, 30}));
        const ConstRCPtr<LBitmap> part = sheet->CreateSubBitmap(5, 5, 10, 10);
        // A 0-by-0 sub-bitmap stands for the whole image and takes the full 40 by 30 rectangle.
        EXPECT_EQ(sheet->CreateSubBitmap(0, 0, 0, 0)->GetRect(), (RectL{0, 0, 40, 30}));
        EXPECT_FALSE(sheet->IsDecoded());
        EXPECT_FALSE(part->IsDecoded());

        // The part sits at (5, 5), so its pixel (3, 2) is image pixel (8, 7). GetBitmapData locks
        // the whole image, which is why that use reads address (8, 7) directly.
        call(part);
        EXPECT_TRUE(sheet->IsDecoded());
        EXPECT_TRUE(part->IsDecoded());
        // Decoding a part fills the shared image, so the sheet reports itself decoded and holds a
        // 40-wide image.
        const BitmapImage* image = sheet->GetGdiplusBitmap();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 40u);
        // A second use must reuse the decoded image; the pointer check below catches a second
        // decode.
        call(part);
        EXPECT_EQ(sheet->GetGdiplusBitmap(), image) << "decoded once";
    }

    // A file whose header reads well but whose pixels do not decode: it loads with its size,
    // as it cannot be known to be damaged without decoding it, and then holds no pixels: it
    // draws nothing and reads as transparent, as a part that failed to load shows nothing.
    folder.WriteFile("cut.png", WithPixelsCutShort(png));
    std::vector<std::uint8_t> unused(40 * 30 * 4);
    // The cut bytes are checked to fail in the decoder directly, so the null image below can only
    // come from the damage, not from anything else in the load.
    ASSERT_FALSE(DecodePngInto(reinterpret_cast<const std::uint8_t*>(WithPixelsCutShort(png).data()),
                               WithPixelsCutShort(png).size(), 40, 30, reinterpret_cast<std::uint32_t*>(unused.data())));
    const ConstRCPtr<LBitmap> cut = LBitmap::LoadBitmap(WString((folder / "cut.png").c_str()));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetRect(), (RectL{0, 0, 40, 30}));
    // No image after a failed decode: pixel reads give 0 (transparent), the data cannot be locked,
    // and a clone has no image either.
    EXPECT_EQ(cut->GetGdiplusBitmap(), nullptr);
    EXPECT_EQ(Argb(cut->GetPixel(1, 1)), 0u);
    EXPECT_FALSE(cut->GetBitmapData()->IsLocked());
    EXPECT_EQ(cut->Clone()->GetGdiplusBitmap(), nullptr);
}

// The device picture is large enough to be decoded on a worker from the moment it is loaded;
// it must look exactly like an image decoded when first needed: not decoded before a use,
// the right pixels after it, nothing for damaged pixels, and a bitmap dropped while its
// worker still runs goes cleanly.
TEST(BitmapTest, LargeImagesDecodedAheadReadAsImagesDecodedOnDemand)
{
    TempFolder folder;
    // A small and a large size run the same checks. Going by the test comment, only the large one
    // is decoded on a worker from load.
    for (const auto& [width, height] : {std::pair{40u, 30u}, std::pair{1024u, 640u}})
    {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 13 + i / 4096);
        const std::string png = TestSupport::EncodePng(width, height, pixels);
        const std::string name = "picture" + std::to_string(width) + ".png";
        folder.WriteFile(name, png);
        folder.WriteFile("cut" + name, WithPixelsCutShort(png));
        const WString path((folder / name).c_str());
        const WString cutPath((folder / ("cut" + name)).c_str());

        const ConstRCPtr<LBitmap> picture = LBitmap::LoadBitmap(path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetRect(), (RectL{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}));
        EXPECT_FALSE(picture->IsDecoded());
        // A corner, the opposite corner and an inner point are checked, enough to catch a wrong
        // row stride or swapped channel order in the worker's result.
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{width - 1, height - 1}, std::pair{width / 2, height / 3}})
        {
            const std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
            EXPECT_EQ(Argb(picture->GetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))),
                      std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
        }
        // Before the first GetPixel IsDecoded was false even if a worker had already finished,
        // since its result is only taken when first needed.
        EXPECT_TRUE(picture->IsDecoded());

        const ConstRCPtr<LBitmap> cut = LBitmap::LoadBitmap(cutPath);
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->GetGdiplusBitmap(), nullptr);

        // Loaded and let go at once, its decode perhaps still under way.
        folder.WriteFile("again" + name, png);
        {
            // This bitmap is released right after load, so its worker may still be running; the
            // test requires that this ends without a crash or hang.
            const ConstRCPtr<LBitmap> dropped = LBitmap::LoadBitmap(WString((folder / ("again" + name)).c_str()));
            ASSERT_TRUE(dropped);
            // Called on each bitmap loaded in this loop before its last reference goes. The
            // const_cast is needed because ConstRCPtr only gives a const LBitmap.
            const_cast<LBitmap*>(dropped.Get())->ReleaseInternalReferences();
        }
        const_cast<LBitmap*>(picture.Get())->ReleaseInternalReferences();
        const_cast<LBitmap*>(cut.Get())->ReleaseInternalReferences();
    }
}

// A paint about to draw many images sends them to the decoding workers first. Such an image
// reads exactly as one decoded on demand, through any of its sub-bitmaps, and comes back ready
// to draw (premultiplied); an image in memory or decoded already has nothing to send.
TEST(BitmapTest, ImagesSentAheadToTheWorkersReadAsImagesDecodedOnDemand)
{
    TempFolder folder;
    std::vector<std::uint8_t> pixels(40 * 30 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 160);
    folder.WriteFile("ahead.png", TestSupport::EncodePng(40, 30, pixels));
    folder.WriteFile("ondemand.png", TestSupport::EncodePng(40, 30, pixels));

    const ConstRCPtr<LBitmap> ahead = LBitmap::LoadBitmap(WString((folder / "ahead.png").c_str()));
    const ConstRCPtr<LBitmap> onDemand = LBitmap::LoadBitmap(WString((folder / "ondemand.png").c_str()));
    ASSERT_TRUE(ahead && onDemand);
    const ConstRCPtr<LBitmap> part = ahead->CreateSubBitmap(5, 5, 10, 10);
    // Calling it twice on a sub-bitmap must send the shared image only once and cause no harm.
    part->StartDecoding();
    part->StartDecoding();
    // Sending work to the workers does not mark the bitmap decoded; it becomes decoded at the
    // first use below.
    EXPECT_FALSE(ahead->IsDecoded()) << "the result is taken when first needed";
    // Every pixel is compared with a copy of the same file decoded on demand, so a premultiply
    // round trip that changed any colour would fail here.
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(Argb(ahead->GetPixel(x, y)), Argb(onDemand->GetPixel(x, y))) << x << "," << y;
    EXPECT_EQ(Argb(part->GetPixel(0, 0)), Argb(onDemand->GetPixel(5, 5)));
    // Only the image sent ahead is stored premultiplied. Since this check comes after the GetPixel
    // loop, reading pixels does not undo the premultiplication.
    EXPECT_TRUE(ahead->GetGdiplusBitmap()->IsPremultiplied());
    EXPECT_FALSE(onDemand->GetGdiplusBitmap()->IsPremultiplied());

    const BitmapImage* decoded = ahead->GetGdiplusBitmap();
    // Once decoded, another StartDecoding sends nothing, and the image pointer stays the same.
    ahead->StartDecoding();
    EXPECT_EQ(ahead->GetGdiplusBitmap(), decoded) << "decoded once";
    const ConstRCPtr<LBitmap> filled = LBitmap::CreateFilledBitmap(4, 4, ColorRGBA{0.5f, 0.25f, 1.0f, 0.5f});
    // An in-memory filled bitmap has nothing to decode, so it stays straight, not premultiplied.
    filled->StartDecoding();
    EXPECT_FALSE(filled->GetGdiplusBitmap()->IsPremultiplied());

    const_cast<LBitmap*>(ahead.Get())->ReleaseInternalReferences();
    const_cast<LBitmap*>(onDemand.Get())->ReleaseInternalReferences();
}

TEST(BitmapTest, SubBitmapsNameTheImageOwnerAndReadOnlyInsideTheImage)
{
    const ConstRCPtr<LBitmap> knob = LBitmap::LoadBitmap(u"::knob.png");
    ASSERT_TRUE(knob);
    const ConstRCPtr<LBitmap> right = knob->CreateSubBitmap(1, 0, 2, 2);
    // A sub-bitmap of a sub-bitmap adds up the offsets: (1, 0) plus (1, 1) gives (2, 1). Its
    // parent is the image owner, not the middle bitmap.
    const ConstRCPtr<LBitmap> corner = right->CreateSubBitmap(1, 1, 1, 1);
    EXPECT_EQ(right->GetParent().Get(), knob.Get());
    EXPECT_EQ(corner->GetParent().Get(), knob.Get());
    // Sub-bitmaps share the owner's handle, and their pixel (0, 0) maps to the owner's pixel at
    // the rectangle's origin.
    EXPECT_EQ(corner->GetRect(), (RectL{2, 1, 1, 1}));
    EXPECT_EQ(corner->GetHandle(), knob->GetHandle());
    EXPECT_EQ(Argb(corner->GetPixel(0, 0)), 0x280A141Eu);

    // A zero size copies the rectangle of the bitmap it is taken from, here the right part, not
    // the whole knob.
    const ConstRCPtr<LBitmap> same = right->CreateSubBitmap(0, 0, 0, 0);
    EXPECT_EQ(same->GetRect(), right->GetRect());
    EXPECT_EQ(same->GetParent().Get(), knob.Get());

    // Not clipped, but nothing outside the image is read.
    const ConstRCPtr<LBitmap> outside = knob->CreateSubBitmap(2, 1, 5, 5);
    EXPECT_EQ(outside->GetRect(), (RectL{2, 1, 5, 5}));
    // Inside the image the pixel reads normally. One step right maps to x = 3 on a 3-wide image
    // and reads 0.
    EXPECT_EQ(Argb(outside->GetPixel(0, 0)), 0x280A141Eu);
    EXPECT_EQ(Argb(outside->GetPixel(1, 0)), 0u);
    // The read past the edge leaves an invalid-parameter status on the underlying image.
    EXPECT_EQ(knob->GetGdiplusBitmap()->GetLastStatus(), BitmapImage::kStatusInvalidParameter);
    EXPECT_EQ(Argb(knob->GetPixel(-1, 0)), 0u);
    // The offset plus x would overflow int32; the read still gives 0 instead of touching memory.
    EXPECT_EQ(Argb(knob->CreateSubBitmap(INT32_MAX, 0, 1, 1)->GetPixel(INT32_MAX, 0)), 0u);
    EXPECT_EQ(outside->Clone()->GetGdiplusBitmap(), nullptr);

    // A clone copies only the part's rectangle into a new image of its own: it starts at the
    // origin, has no parent and gets a new handle.
    const ConstRCPtr<LBitmap> clone = right->Clone();
    EXPECT_EQ(clone->GetRect(), (RectL{0, 0, 2, 2}));
    EXPECT_TRUE(clone->GetParent().IsNull());
    EXPECT_NE(clone->GetHandle(), knob->GetHandle());
    EXPECT_EQ(Argb(clone->GetPixel(1, 1)), 0x280A141Eu);
}

TEST(BitmapTest, BitmapDataLocksTheImageAndStaysInsideIt)
{
    const ConstRCPtr<LBitmap> knob = LBitmap::LoadBitmap(u"::knob.png");
    ASSERT_TRUE(knob);
    const ConstRCPtr<LBitmap> sub = knob->CreateSubBitmap(1, 1, 1, 1);
    {
        // GetBitmapData on a sub-bitmap locks the whole owner image, so its width, height and
        // addresses are in image coordinates.
        const ConstRCPtr<LBitmapData> data = sub->GetBitmapData();
        ASSERT_TRUE(data->IsLocked());
        EXPECT_EQ(data->GetWidth(), 3);
        EXPECT_EQ(data->GetHeight(), 2);
        // A stride of 12 bytes is 3 pixels times 4 bytes, so rows are packed with no padding.
        EXPECT_EQ(data->GetStride(), 12);
        EXPECT_EQ(data->GetSecondSource(), nullptr);
        EXPECT_EQ(*data->GetPixelAddress(1, 0), 0x8000FF00u);
        // Addresses are uint32_t pointers, so (2, 1) is 1 × 3 + 2 = 5 pixels past (0, 0).
        EXPECT_EQ(data->GetPixelAddress(2, 1) - data->GetPixelAddress(0, 0), 5);
        for (const auto& [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}})
            EXPECT_EQ(data->GetPixelAddress(x, y), nullptr) << x << "," << y;

        // While it is locked, nobody else can lock it.
        EXPECT_FALSE(LBitmapData(knob, BitmapImage::kLockRead).IsLocked());
        // A second lock attempt fails quietly (IsLocked is false), while ApplyColorizer throws on
        // the same locked image.
        ExpectError([&] { LBitmap::ApplyColorizer(sub, Solid({1, 0, 0, 1}), 1.0f); },
                    "Runtime Error : QK::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 398");
    }
    // After the scope the first lock is released. A lock built from the sub-bitmap covers only its
    // 1-by-1 rectangle, so (1, 0) is outside it.
    const LBitmapData part(sub, BitmapImage::kLockRead);
    ASSERT_TRUE(part.IsLocked());
    EXPECT_EQ(part.GetWidth(), 1);
    EXPECT_EQ(*part.GetPixelAddress(0, 0), 0xFF000000u);
    EXPECT_EQ(part.GetPixelAddress(1, 0), nullptr);

    // This rectangle runs past the image, so no lock is taken and every address is null.
    const LBitmapData outside(knob->CreateSubBitmap(2, 1, 4, 4), BitmapImage::kLockRead);
    EXPECT_FALSE(outside.IsLocked());
    EXPECT_EQ(outside.GetPixelAddress(0, 0), nullptr);

    // Passing an existing LBitmapData as the third argument throws a domain error here.
    ExpectError([&] { LBitmapData(knob, BitmapImage::kLockRead, &part); },
                "Domain Error : QK::LBitmapData::LBitmapData : Utilities\\Graphics\\Bitmap : Line 489");
}

TEST(BitmapTest, ColorizingTintsRedGreenAndBlueAndKeepsAlpha)
{
    // Each case fills a 2-by-1 bitmap with pixel, tints it, and expects the same result in both
    // pixels. The expected values follow each channel moving toward the tint by strength times
    // tint alpha, clamped to a byte: white toward red at 0.5 gives green 255 − 255 × 0.5 = 127.5,
    // which is 0x80.
    const struct
    {
        std::uint32_t pixel;
        ColorRGBA colour;
        float strength;
        std::uint32_t expected;
    } cases[] = {
        {0xFFFFFFFF, {1, 0, 0, 1}, 0.5f, 0xFFFF8080},
        {0x80102030, {1, 0, 0, 1}, 0.0f, 0x80102030},
        {0x00FFFFFF, {0, 0, 1, 1}, 1.0f, 0x000000FF},
        {0xFF000000, {1, 1, 1, 0.5f}, 1.0f, 0xFF808080},
        {0xFF404040, {0.5f, 0.5f, 0.5f, 0}, 1.0f, 0xFF404040},
        // Colours and strengths beyond 0..1 stay within a byte.
        {0xFF808080, {2, -1, 1, 1}, 1.0f, 0xFFFF00FF},
        {0xFF808080, {1, 1, 1, 1}, 4.0f, 0xFFFFFFFF},
    };
    // FromARGB turns the hex start pixel into a ColorRGBA, so CreateFilledBitmap starts from
    // exactly that ARGB value.
    for (const auto& c : cases)
    {
        ColorRGBA start;
        start.FromARGB(c.pixel);
        const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(2, 1, start);
        // Alpha is never tinted: the 0x80 and 0x00 alpha cases keep their alpha while the colour
        // changes.
        LBitmap::ApplyColorizer(bitmap, Solid(c.colour), c.strength);
        EXPECT_EQ(Argb(bitmap->GetPixel(0, 0)), c.expected) << std::hex << c.pixel;
        EXPECT_EQ(Argb(bitmap->GetPixel(1, 0)), c.expected) << std::hex << c.pixel;
    }

    // A sub-bitmap tints its own rectangle only.
    const ConstRCPtr<LBitmap> white = LBitmap::CreateFilledBitmap(4, 4, {1, 1, 1, 1});
    // The tint covers (1, 1) to (2, 2) only; (0, 0) and (3, 2) lie outside and stay white.
    LBitmap::ApplyColorizer(white->CreateSubBitmap(1, 1, 2, 2), Solid({0, 0, 1, 1}), 1.0f);
    EXPECT_EQ(Argb(white->GetPixel(0, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(white->GetPixel(1, 1)), 0xFF0000FFu);
    EXPECT_EQ(Argb(white->GetPixel(2, 2)), 0xFF0000FFu);
    EXPECT_EQ(Argb(white->GetPixel(3, 2)), 0xFFFFFFFFu);
}

TEST(BitmapTest, ColorizedAndFilledBitmaps)
{
    // Channels scale by 255 and round: 0.5 gives 0x80, so the fill reads 0x80FF8000.
    const ConstRCPtr<LBitmap> filled = LBitmap::CreateFilledBitmap(3, 2, {1.0f, 0.5f, 0.0f, 0.5f});
    EXPECT_EQ(filled->GetRect(), (RectL{0, 0, 3, 2}));
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Argb(filled->GetPixel(x, y)), 0x80FF8000u);

    // The tint's colour becomes the pixel, and alpha is 0.8 × 0.5 × 255 = 102, which is 0x66.
    const ConstRCPtr<LBitmap> colorized = LBitmap::CreateColorizedBitmap(Solid({0, 1, 0, 0.8f}), 0.5f, 2, 5);
    EXPECT_EQ(colorized->GetRect(), (RectL{0, 0, 2, 5}));
    EXPECT_EQ(Argb(colorized->GetPixel(1, 4)), 0x6600FF00u);

    // A colorized image part: a tinted clone, the source left as it was.
    const ConstRCPtr<LBitmap> knob = LBitmap::LoadBitmap(u"::knob.png");
    // Tinting a sub-bitmap through LoadColorizedBitmap returns a clone sized to the part. The
    // knob's own row stays white, and the clone is white moved halfway to blue, 0xFF8080FF.
    const ConstRCPtr<LBitmap> tinted =
        LBitmap::LoadColorizedBitmap(Solid({0, 0, 1, 1}), 0.5f, 0, 0, knob->CreateSubBitmap(0, 1, 3, 1), nullptr);
    EXPECT_EQ(tinted->GetRect(), (RectL{0, 0, 3, 1}));
    EXPECT_EQ(Argb(tinted->GetPixel(0, 0)), 0xFF8080FFu);
    EXPECT_EQ(Argb(knob->GetPixel(0, 1)), 0xFFFFFFFFu);
    // With no source bitmap, a 4-by-4 bitmap is filled with the tint at the given strength.
    const ConstRCPtr<LBitmap> fill = LBitmap::LoadColorizedBitmap(Solid({0, 0, 1, 1}), 1.0f, 4, 4, nullptr, nullptr);
    EXPECT_EQ(Argb(fill->GetPixel(3, 3)), 0xFF0000FFu);

    // A picture to look at: white tinted red, green, blue and orange at rising strengths.
    const ConstRCPtr<LBitmap> sample = LBitmap::CreateFilledBitmap(64, 32, {1, 1, 1, 1});
    const ColorRGBA tints[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0.5f, 0, 1}};
    // Band n, counting from 0, is 16 pixels wide and tinted at strength 0.25 × (n + 1), so the
    // last band is at full strength.
    for (int band = 0; band < 4; ++band)
        LBitmap::ApplyColorizer(sample->CreateSubBitmap(band * 16, 0, 16, 32), Solid(tints[band]),
                                0.25f * static_cast<float>(band + 1));
    SavePicture(sample, "colorized-bands.png");
    SavePicture(filled, "filled.png");
    // Band 0 is white toward red at 0.25: 255 − 255 × 0.25 = 191.25, which is 0xBF. The last band
    // is orange at full strength: green 127.5, which is 0x80.
    EXPECT_EQ(Argb(sample->GetPixel(0, 0)), 0xFFFFBFBFu);
    EXPECT_EQ(Argb(sample->GetPixel(63, 31)), 0xFFFF8000u);
}

TEST(BitmapTest, ErrorTexts)
{
    const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(2, 2, {1, 1, 1, 1});
    const ConstRCPtr<LColorizer> solid = Solid({1, 0, 0, 1});
    const ConstRCPtr<LColorizer> gradient(
        new LColorizer(u"Fade", LColorizer::kLinearGradient, {1, 0, 0, 1}, {0, 0, 1, 1}));
    const ConstRCPtr<LColorizer> flatGradient(
        new LColorizer(u"Flat", LColorizer::kRadialGradient, {1, 0, 0, 1}, {1, 0, 0, 1}));
    const std::string source = " : Utilities\\Graphics\\Bitmap : Line ";
    const std::string apply = "Runtime Error : QK::LBitmap::ApplyColorizer" + source;
    const std::string gradientText = "Domain Error : QK::LBitmap::CreateGradientFilledBitmap" + source + "362";

    // A null bitmap and a null colorizer throw the same text.
    ExpectError([&] { LBitmap::ApplyColorizer(nullptr, solid, 1.0f); }, apply + "374");
    ExpectError([&] { LBitmap::ApplyColorizer(bitmap, nullptr, 1.0f); }, apply + "374");
    // A part running past the edge, a negative origin and a bitmap with no image all throw the
    // same runtime error.
    ExpectError([&] { LBitmap::ApplyColorizer(bitmap->CreateSubBitmap(1, 1, 2, 2), solid, 1.0f); }, apply + "398");
    ExpectError([&] { LBitmap::ApplyColorizer(bitmap->CreateSubBitmap(-1, 0, 1, 1), solid, 1.0f); }, apply + "398");
    ExpectError([&] { LBitmap::ApplyColorizer(ConstRCPtr<LBitmap>(new LBitmap(u"", u"")), solid, 1.0f); },
                apply + "398");
    // A gradient whose two colours differ throws from CreateGradientFilledBitmap, whichever of the
    // three colorizing entry points is used.
    ExpectError([&] { LBitmap::ApplyColorizer(bitmap, gradient, 1.0f); }, gradientText);
    ExpectError([&] { LBitmap::CreateColorizedBitmap(gradient, 1.0f, 4, 4); }, gradientText);
    ExpectError([&] { LBitmap::LoadColorizedBitmap(gradient, 1.0f, 4, 4, nullptr, nullptr); }, gradientText);
    ExpectError([&] { LBitmap::CreateGradientFilledBitmap(4, 4, {}, {}, true); }, gradientText);
    // Passing bitmaps in both of the last two arguments is a domain error raised from
    // ApplyColorizer.
    ExpectError([&] { LBitmap::LoadColorizedBitmap(solid, 1.0f, 4, 4, bitmap, bitmap); },
                "Domain Error : QK::LBitmap::ApplyColorizer" + source + "444");
    // A zero width, a zero height and negative sizes are each rejected, both for colorized and for
    // filled bitmaps.
    for (const auto& [width, height] : {std::pair{0, 4}, {4, 0}, {-1, -1}})
    {
        ExpectError([&] { LBitmap::CreateColorizedBitmap(solid, 1.0f, width, height); },
                    "Runtime Error : QK::LBitmap::CreateColorizedBitmap" + source + "298");
        ExpectError([&] { LBitmap::CreateFilledBitmap(width, height, {}); },
                    "Runtime Error : QK::LBitmap::CreateFilledBitmap" + source + "327");
    }

    // A gradient whose colours agree is a plain colour.
    LBitmap::ApplyColorizer(bitmap, flatGradient, 1.0f);
    // The equal-colour radial gradient colours like a solid red at full strength, so the white
    // pixel becomes pure red.
    EXPECT_EQ(Argb(bitmap->GetPixel(1, 1)), 0xFFFF0000u);
}

TEST(BitmapTest, IdentitiesAreNeverReused)
{
    std::set<std::uint64_t> handles;
    std::set<std::uint64_t> serials;
    // Each bitmap goes out of scope at the end of its iteration, so a reused handle or serial
    // would show up as a failed insert.
    for (int i = 0; i < 50; ++i)
    {
        const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(1, 1, {});
        EXPECT_TRUE(handles.insert(bitmap->GetHandle()).second);
        EXPECT_TRUE(serials.insert(bitmap->GetSerial()).second);
        // A sub-bitmap shares the owner's handle but takes a new serial of its own.
        const ConstRCPtr<LBitmap> sub = bitmap->CreateSubBitmap(0, 0, 1, 1);
        EXPECT_EQ(sub->GetHandle(), bitmap->GetHandle());
        EXPECT_TRUE(serials.insert(sub->GetSerial()).second);
    }
    // A bitmap built from a name that loads nothing has handle 0.
    EXPECT_EQ(ConstRCPtr<LBitmap>(new LBitmap(u"::missing.png", u"::MISSING.PNG"))->GetHandle(), 0u);
}

} // namespace
} // namespace QK
