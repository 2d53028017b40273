// The fixture skin loaded from the embedded resources and from a folder, the load's results
// for sources that fail, and the current skin's large images sent ahead to be decoded.
#include "QKFramework/ControlBase/ControlFactory.h"
#include "QKFramework/Utilities/Graphics/Bitmap.h"

#include "tests/QKFramework/ControlBase/SkinTestSupport.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace QK
{
namespace
{

using TestSupport::SkinFolder;

// Each test builds a fresh factory, so no registry carries over between loads; the name given here
// is replaced by the document's Application element, which is why the description reads
// "PresetEditor".
RCPtr<LControlFactory> NewFactory()
{
    return RCPtr<LControlFactory>(new LControlFactory(WString(u"Unnamed")));
}

// Goes through NString so descriptions and failure messages compare as plain narrow text.
std::string Narrow(const WString& text)
{
    return NString(text.GetString()).GetString();
}

// Image and mask names without the source folder, which is all that differs between a
// resource load and a folder load.
std::string PartFile(const WString& file, const WString& folder)
{
    // Example: with the folder "::", the file "::knob.png" becomes "<src>knob.png"; an empty name
    // (fadeFill has no image) stays empty, so its description shows two spaces.
    const std::string name = Narrow(file);
    const std::string prefix = Narrow(folder);
    // rfind with position 0 is a starts-with test; a name that lies outside the source folder is
    // returned whole.
    return name.rfind(prefix, 0) == 0 ? "<src>" + name.substr(prefix.size()) : name;
}

// Writes one line per descriptor, indented two spaces per depth, then recurses into its children
// in index order; it reads Layout without a check, so every described descriptor must carry one.
void DescribeControl(std::ostringstream& out, const LControlDescriptor& control, int depth)
{
    const LLayoutDescriptor& layout = *control.Layout;
    out << std::string(depth * 2, ' ') << Narrow(control.Class) << ' ' << Narrow(control.Name)
        << " order=" << layout.LayoutOrder << " tab=" << layout.TabStop << " visible=" << layout.IsVisible
        << " size=" << layout.X.Size.Abs << 'x' << layout.Y.Size.Abs << " xref=" << layout.X.Position.Kind << ':'
        << Narrow(layout.X.Position.Name);
    if (const LSkinDescriptor* skin = control.Skin.Get())
    {
        // FontInheritsFromParent and FontSizeIsRelative are written with no separator, so "/10"
        // means inherits and not relative; looks=-1 marks a skin without a look list.
        out << " skin=" << Narrow(skin->Name) << " font=" << Narrow(skin->FontName) << '/' << skin->FontSize << '/'
            << skin->FontStyle << '/' << skin->FontInheritsFromParent << skin->FontSizeIsRelative
            << " looks=" << (skin->LookList ? static_cast<int>(skin->LookList->GetCount()) : -1);
    }
    // Each create parameter prints as ID=[text] in the table's own iteration order, so the
    // brackets show leading spaces such as "[ b]".
    if (const LStringTable* params = control.CreateParams.Get())
        for (const auto& [id, text] : *params)
            out << ' ' << Narrow(id) << "=[" << Narrow(text) << ']';
    out << '\n';
    const RCPtrArray<LControlDescriptor>& children = control.Children;
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        DescribeControl(out, **children.GetAt(i), depth + 1);
}

// Everything the fixture registers, as text.
std::string Describe(const LControlFactory& factory)
{
    // The looked-up names are the ones the fixture defines; every lookup result is dereferenced,
    // so each name must be registered for the description to be made.
    std::ostringstream out;
    out << "application " << Narrow(factory.GetApplicationName()) << '\n';
    for (const char16_t* name : {u"solidRed", u"fade"})
    {
        const RCPtr<LColorizer> c = factory.FindColorizer(WString(name));
        // Only the two ARGB values are hex, and std::dec is restored before the gradient
        // fractions; leading zeros are not printed, so an end colour of 0x0000FFFF reads "ffff".
        out << "colorizer " << Narrow(c->Name) << ' ' << c->ColorType << ' ' << std::hex << c->Color.ToARGB() << ' '
            << c->GradientEndColor.ToARGB() << std::dec << ' ' << c->GradientStartX << ' ' << c->GradientStartY << ' '
            << c->GradientEndX << ' ' << c->GradientEndY << '\n';
    }
    for (const char16_t* name : {u"knobImage", u"maskedImage", u"fadeFill"})
    {
        const RCPtr<LVisualPartDescriptor> p = factory.FindVisualPart(WString(name));
        // Image and mask files go through PartFile so a resource load and a folder load give the
        // same line.
        out << "part " << Narrow(p->Name) << ' ' << PartFile(p->ImageFile, factory.GetSourceFolder()) << ' '
            << p->ImageRect.x << ',' << p->ImageRect.y << ',' << p->ImageRect.width << ',' << p->ImageRect.height << ' '
            << p->Size.first << 'x' << p->Size.second << " resize=" << p->ResizeType << " colorizer="
            << (p->Colorizer ? Narrow(p->Colorizer->Name) : "-") << " alpha=" << p->AlphaMod << " mask="
            << PartFile(p->MaskFile, factory.GetSourceFolder()) << ' ' << p->MaskRect.x << ',' << p->MaskRect.y << '\n';
    }
    const RCPtr<LLookDescriptor> framed = factory.FindLook(WString(u"framed"));
    // The fixed flags and sizes are concatenated: "fixed=00,13" is FixedWidth 0, Width 0, then
    // FixedHeight 1, Height 3.
    const auto docked = [&](const LDockedPart& d) {
        out << ' ' << Narrow(d.Part->Name) << " mask=" << d.DockMask << " offsets=" << d.OffsetLeft << ',' << d.OffsetTop
            << ',' << d.OffsetRight << ',' << d.OffsetBottom << " fixed=" << d.FixedWidth << d.Width << ','
            << d.FixedHeight << d.Height;
    };
    out << "look framed client";
    docked(*framed->ClientPart);
    for (std::uint32_t i = 0; i < framed->NonClientParts.GetCount(); ++i)
    {
        out << "\n  nonclient";
        docked(**framed->NonClientParts.GetAt(i));
    }
    const LookTextProperties& t = framed->Text;
    out << "\n  text " << framed->HasTextProperties << ' ' << t.TextLeftRel << ',' << t.TextLeftAbs << ','
        << t.TextRightRel << ',' << t.TextRightAbs << ',' << t.TextHAlign << ',' << t.TextTopRel << ',' << t.TextTopAbs
        << ',' << t.TextBottomRel << ',' << t.TextBottomAbs << ',' << t.TextVAlign << ' '
        << Narrow(framed->TextForegroundPart->Name) << '\n';
    // A look list has a fixed number of slots, and any slot left unset prints "-"; buttonLooks has
    // 14, matching looks=14 on mainSkin.
    const RCPtr<LLookList> looks = factory.FindLookList(WString(u"buttonLooks"));
    out << "looklist";
    for (std::uint32_t i = 0; i < looks->GetCount(); ++i)
        {
        const RCPtr<LLookDescriptor>& look = *looks->GetAt(i);
        out << ' ' << (look ? Narrow(look->Name) : "-");
    }
    out << '\n';
    // Each registered skin is a root descriptor; the fixture registers two, "DE40_HighDPI" and
    // "Bare".
    for (std::uint32_t i = 0; i < factory.GetSkinCount(); ++i)
        DescribeControl(out, *factory.GetSkin(i), 0);
    return out.str();
}

// Both the resource load and the folder load must produce exactly this text.
const char* const kExpected = R"(application PresetEditor
colorizer solidRed 0 ffff0000 0 0 0 0 0
colorizer fade 1 80102030 ffff 0 0.25 1 0.75
part knobImage <src>knob.png 2,3,16,16 16x16 resize=1 colorizer=- alpha=1 mask= 0,0
part maskedImage <src>knob.png 0,0,4,4 4x4 resize=2 colorizer=solidRed alpha=0.5 mask=<src>Mask.PNG 1,2
part fadeFill  0,0,8,9 8x9 resize=0 colorizer=fade alpha=1 mask= 0,0
look framed client fadeFill mask=15 offsets=1,2,-3,-4 fixed=00,00
  nonclient knobImage mask=3 offsets=0,0,0,0 fixed=00,13
  nonclient maskedImage mask=12 offsets=0,0,-1,-1 fixed=12,00
  text 1 0,4,1,-4,0.5,0.1,2,1,-2,1 fadeFill
looklist framed - - plain - - - - - - - - - -
Application PresetEditor order=0 tab=0 visible=1 size=16x40 xref=1: skin=DE40_HighDPI font=Arial/18/0/00 looks=-1
  PresetEditor.MainControl mainControl order=0 tab=0 visible=1 size=640x480 xref=1: skin=mainSkin font=Liberation Sans/15.75/1/00 looks=14
    Framework.Label title order=1 tab=0 visible=1 size=16x40 xref=1:
    PresetEditor.Pad pad order=2 tab=3 visible=0 size=16x40 xref=1: skin=padSkin font=/0/-1/10 looks=-1 INITIAL_VALUE=[0.75] PIECES=[ b]
      Framework.Label label order=0 tab=0 visible=1 size=16x40 xref=2:title
Application PresetEditor order=0 tab=0 visible=1 size=16x40 xref=1: skin=Bare font=/0/-1/00 looks=-1
  PresetEditor.MainControl mainControl order=0 tab=0 visible=1 size=320x40 xref=1:
)";

TEST(SkinLoading, ResourcesAndFolderGiveTheSameRegistries)
{
    const RCPtr<LControlFactory> fromResources = NewFactory();
    // "::" as the prefix makes LoadSkinSources read the embedded resources; 1033 picks the string
    // tables' language.
    ASSERT_EQ(fromResources->LoadSkinSources(WString(u"::"), 1033), QK_OK);
    EXPECT_EQ(Describe(*fromResources), kExpected);
    // The registry itself keeps the source prefix on image and mask names; only the description
    // strips it.
    EXPECT_TRUE(fromResources->FindVisualPart(WString(u"knobImage"))->ImageFile.IsEqual(u"::knob.png"));
    EXPECT_TRUE(fromResources->FindVisualPart(WString(u"maskedImage"))->MaskFile.IsEqual(u"::Mask.PNG"));
    // The entry keeps the line break between its two lines.
    EXPECT_EQ(TestSupport::Entry(fromResources->GetApplicationStringTable(), u"STARTUP_ERROR"),
              u"Start-up failed.\nSecond line");

    SkinFolder folder;
    const RCPtr<LControlFactory> fromFiles = NewFactory();
    ASSERT_EQ(fromFiles->LoadSkinSources(folder.Prefix(), 1033), QK_OK);
    EXPECT_EQ(Describe(*fromFiles), kExpected);
    EXPECT_TRUE(fromFiles->FindVisualPart(WString(u"knobImage"))->ImageFile.IsEqual(folder.File("knob.png")));
    // The framework table read from files must match the one read from resources entry for entry.
    EXPECT_EQ(TestSupport::AllEntries(fromFiles->GetFrameworkStringTable()),
              TestSupport::AllEntries(fromResources->GetFrameworkStringTable()));
}

// APP_SKINS registers two skins here, so loading the same document again must double the count.
TEST(SkinLoading, ASecondLoadAppendsSkinsAndKeepsTheFirstOfEachName)
{
    const RCPtr<LControlFactory> factory = NewFactory();
    factory->SetSourceFolder(WString(u"::"));
    ASSERT_EQ(factory->LoadSkinResource(WString(u"::APP_SKINS")), QK_OK);
    const RCPtr<LVisualPartDescriptor> part = factory->FindVisualPart(WString(u"knobImage"));
    // Set to 1 before the second load, to show that the load resets it.
    factory->SetCurrentSkin(1);
    // "::Skin Set.xml" is the resource SKIN_SET_XML, the same document again.
    ASSERT_EQ(factory->LoadSkinResource(WString(u"::Skin Set.xml")), QK_OK);
    EXPECT_EQ(factory->GetSkinCount(), 4u);
    // The appending load resets the current skin to 0.
    EXPECT_EQ(factory->GetCurrentSkin(), 0u);
    // Pointer identity: the duplicate name in the second load does not replace the part registered
    // first.
    EXPECT_EQ(factory->FindVisualPart(WString(u"knobImage")).Get(), part.Get());
}

TEST(SkinLoading, FailingSources)
{
    TestSupport::TempFolder folder;
    folder.WriteFile("empty.xml", "");
    folder.WriteFile("malformed.xml", "<r>\n<Skin Name=\"s\">\n</r>");
    // A well-formed document with no skin elements counts as a successful load (QK_OK below).
    folder.WriteFile("root.xml", "<r/>");
    // A pipe's opening would wait for a writer: it is no skin file.
    ASSERT_TRUE(TestSupport::MakePipe(folder / "pipe.xml"));
    struct Case
    {
        WString source;
        QKRESULT result;
    };
    const Case cases[] = {
        {WString(u"::MISSING"), QK_E_FAIL},
        {WString(u"::EMPTY_SKIN"), QK_E_FAIL},
        {WString((folder / "empty.xml").c_str()), QK_E_FAIL},
        {WString((folder / "missing.xml").c_str()), QK_E_FAIL},
        // One colon is no resource: a file name that is not there.
        {WString(u":Skins.xml"), QK_E_FAIL},
        {WString((folder / "malformed.xml").c_str()), QK_E_FAIL},
        {WString((folder / "root.xml").c_str()), QK_OK},
        {WString((folder / "pipe.xml").c_str()), QK_E_FAIL},
        {WString(u"/dev/zero"), QK_E_FAIL},
        // The "Bad Subcontrol Element" of a file is a failed load.
        {WString(u"::BAD_SKIN"), QK_E_FAIL},
    };
    SkinFolder bad;
    // The same bytes as the BAD_SKIN resource, written to a file; from a file the bad element
    // yields QK_E_FAIL, while from the resource it raises (next test).
    bad.Folder().WriteFile("bad.xml", TestSupport::FixtureBytes("QKXML", "BAD_SKIN"));
    for (const Case& c : cases)
    {
        const RCPtr<LControlFactory> factory = NewFactory();
        // Created for every case, so no source at all, not only the pipe, may leave a load blocked
        // on the FIFO.
        const TestSupport::PipeWaitGuard guard({folder / "pipe.xml"});
        if (c.source.IsEqual(u"::BAD_SKIN"))
            EXPECT_EQ(factory->LoadSkinResource(bad.File("bad.xml")), c.result);
        else
            EXPECT_EQ(factory->LoadSkinResource(c.source), c.result) << Narrow(c.source);
        EXPECT_FALSE(guard.Waited()) << Narrow(c.source);
    }
}

// From the resource, the bad sub-control surfaces as a std::runtime_error carrying the framework's
// message.
TEST(SkinLoading, BadSubControlOfAResourceReachesTheCaller)
{
    const RCPtr<LControlFactory> factory = NewFactory();
    try
    {
        factory->LoadSkinResource(WString(u"::BAD_SKIN"));
        // Reached only when the load returns normally.
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Runtime Error : Bad Subcontrol Element : QK::LControlFactory::XMLStartElement : "
                                   "ControlBase\\ControlFactory : Line 1089");
    }
    // The skin element before it was read; a following load starts clean.
    EXPECT_EQ(factory->GetSkinCount(), 1u);
    ASSERT_EQ(factory->LoadSkinResource(WString(u"::APP_SKINS")), QK_OK);
    // One left over plus the two of APP_SKINS; the new skin 1 having its single child shows the
    // failed load left no half-built state in it.
    EXPECT_EQ(factory->GetSkinCount(), 3u);
    EXPECT_EQ(factory->GetSkin(1)->Children.GetCount(), 1u);
}

TEST(SkinLoading, StartUpStopsAtAFailedStringLoad)
{
    // A string-table file that is missing raises; the skins are not read.
    TestSupport::TempFolder folder;
    const RCPtr<LControlFactory> factory = NewFactory();
    // The folder is empty, so the first string-table read raises before any skin document is
    // opened.
    EXPECT_THROW(factory->LoadSkinSources(WString((folder.Path() + "/").c_str()), 9), std::runtime_error);
    EXPECT_EQ(factory->GetSkinCount(), 0u);
}

TEST(SkinLoading, OnlyTheCurrentSkinsLargeImagesAreLoadedAheadOfItsControls)
{
    // Each skin shows one large picture (by the size its part declares) beside small parts;
    // skin 1 reaches its picture through a nested control and a frame part.
    TestSupport::TempFolder folder;
    // All three files hold the same small PNG; what makes a part large is the size the part
    // declares, not the image's pixels.
    const std::string image = TestSupport::FixtureBytes("GDIPLUS", "KNOB_PNG");
    for (const char* name : {"large0.png", "large1.png", "small.png"})
        folder.WriteFile(name, image);
    // small is one pixel shorter than large0 (1024x511 vs 1024x512), which puts the cut between
    // them; list0 places picture0 in slot 1, so the walk must look past empty slots.
    const std::string document = R"(<Zelvo_Skin_Definitions>
  <Parts>
    <Part Name="large0" Width="1024" Height="512" ResizeType="Stretch"
          ImageFile="large0.png" ImageLocX="0" ImageLocY="0"/>
    <Part Name="large1" Width="2048" Height="1024" ResizeType="Stretch"
          ImageFile="large1.png" ImageLocX="0" ImageLocY="0"/>
    <Part Name="small" Width="1024" Height="511" ResizeType="Stretch"
          ImageFile="small.png" ImageLocX="0" ImageLocY="0"/>
  </Parts>
  <Looks>
    <Look Name="picture0">
      <ClientPart Name="large0" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="picture1">
      <ClientPart Name="small" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
      <NonClientParts><NonClientPart Name="large1"/></NonClientParts></Look>
  </Looks>
  <LookLists>
    <LookList Name="list0" NumLooks="2"><Look Name="picture0" Index="1"/></LookList>
    <LookList Name="list1" NumLooks="1"><Look Name="picture1" Index="0"/></LookList>
  </LookLists>
  <Skins>
    <Skin Name="zero"><SubControl Class="C" Name="main"><Skin Name="s" LookList="list0"/></SubControl></Skin>
    <Skin Name="one"><SubControl Class="C" Name="main"><SubControl Class="C" Name="inner">
      <Skin Name="s" LookList="list1"/></SubControl></SubControl></Skin>
  </Skins>
</Zelvo_Skin_Definitions>)";
    folder.WriteFile("Skins.xml", document);
    const WString prefix((folder.Path() + "/").c_str());
    const RCPtr<LControlFactory> factory = NewFactory();
    factory->SetSourceFolder(prefix);
    ASSERT_EQ(factory->LoadSkinResource(prefix + WString(u"Skins.xml")), QK_OK);
    ASSERT_EQ(factory->GetSkinCount(), 2u);

    // The bitmap cache is shared by the whole process, so counts are taken relative to this value.
    const std::size_t before = LBitmap::GetCacheCount();
    factory->SetCurrentSkin(1);
    // With skin 1 current, only large1 is reached: small sits below the cut, and large0 belongs to
    // skin 0.
    factory->StartDecodingLargeImages();
    EXPECT_EQ(LBitmap::GetCacheCount(), before + 1) << "skin 1's large picture alone";
    {
        // Loaded already (the count stays), while the small image is not.
        const ConstRCPtr<LBitmap> large1 = LBitmap::LoadBitmap(prefix + WString(u"large1.png"));
        EXPECT_EQ(LBitmap::GetCacheCount(), before + 1);
        // The small image was not loaded ahead, so this load adds an entry.
        const ConstRCPtr<LBitmap> small = LBitmap::LoadBitmap(prefix + WString(u"small.png"));
        EXPECT_EQ(LBitmap::GetCacheCount(), before + 2);
    }

    // Another skin's turn lets the images of the last one go.
    factory->SetCurrentSkin(0);
    // With the block's handles gone and skin 1's images released, only large0's entry remains, so
    // the count is back to one above the start.
    factory->StartDecodingLargeImages();
    EXPECT_EQ(LBitmap::GetCacheCount(), before + 1);
    const ConstRCPtr<LBitmap> large0 = LBitmap::LoadBitmap(prefix + WString(u"large0.png"));
    // large0 was already loaded ahead, so this load adds nothing.
    EXPECT_EQ(LBitmap::GetCacheCount(), before + 1);
}

} // namespace
} // namespace QK
