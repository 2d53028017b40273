// An image premultiplied for drawing, over every alpha with every channel value in each of the
// three channels: each pixel holds its premultiplied form and still reads as its straight
// colour, also where premultiplying rounds the colour away; raw pixels asked for afterwards are
// the straight ones again.
#include "QKFramework/Utilities/Graphics/BitmapImage.h"
#include "QKFramework/Utilities/Graphics/PremultipliedAlpha.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace QK
{
namespace
{

TEST(BitmapImageTest, PremultipliedPixelsHoldTheirPremultipliedFormAndReadAsTheirStraightColours)
{
    BitmapImage image(256, 256);
    std::vector<std::uint32_t> straight(256 * 256);
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
        for (std::uint32_t value = 0; value < 256; ++value)
            straight[alpha * 256 + value] =
                alpha << 24 | value << 16 | ((value + 85) & 0xFF) << 8 | ((value + 170) & 0xFF);
    std::memcpy(image.GetPixels(), straight.data(), straight.size() * sizeof(std::uint32_t));

    ASSERT_TRUE(image.Premultiply());
    ASSERT_TRUE(image.IsPremultiplied());
    std::size_t rounded = 0;
    for (std::size_t index = 0; index < straight.size(); ++index)
    {
        ASSERT_EQ(image.GetHeldPixels()[index], PremultiplyArgb(straight[index])) << "pixel " << index;
        ASSERT_EQ(image.GetStraightPixel(index), straight[index]) << "pixel " << index;
        if (UnpremultiplyArgb(PremultiplyArgb(straight[index])) != straight[index])
            ++rounded;
    }
    // The image does hold colours that premultiplying rounds away.
    EXPECT_GT(rounded, 1000u);

    const std::uint32_t* raw = image.GetPixels();
    EXPECT_FALSE(image.IsPremultiplied());
    EXPECT_EQ(std::memcmp(raw, straight.data(), straight.size() * sizeof(std::uint32_t)), 0);
}

} // namespace
} // namespace QK
