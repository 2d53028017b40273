// A controller that goes away and comes back within a tenth of a second, in the real program
// on the test script's JACK server: a loose cable, a hub that resets. Its ports come back
// under the same names, but the editor's connections went with them.
//
// During a REC (the simulator takes the get and goes without answering it): the REC fails,
// the next REC clicked a second after its box brings its favorite, and a SEND then stores
// the shown values in the controller. Between two clicks: a SEND clicked right after the ports came
// back either says that the controller is not connected or arrives, never "sent" for a
// message the controller did not get; a SEND a moment later arrives.
#include "tests/Integration/Editor/EndToEndFixture.h"

#include <string>

namespace QK
{
namespace
{

using namespace TestSupport;

using Bytes = ByteBlock;

bool ClickAndWaitForBox(EditorDriver& d, const std::string& button)
{
    d.ClearBoxes();
    return d.Click(button) && d.WaitUntil([&] { return !d.Boxes().empty(); });
}

bool ShowsSent(const EditorDriver& d)
{
    return HasBox(d, u"Send Favorite Success", u"Favorite has been sent successfully to the device.", 0);
}

bool ShowsNotConnected(const EditorDriver& d)
{
    return HasBox(d, u"Send Favorite Error",
                  u"Error connecting to device. Verify your Dozavod Professional Vedidu is connected to the "
                  u"computer and try again.",
                  0);
}

class ReplugTest : public EndToEndFixture
{
protected:
    bool Logged(const std::string& line) const
    {
        const std::string log = m_folder.ReadFile("simulator.log");
        return log.find("\n" + line + "\n") != std::string::npos || log.rfind(line + "\n", 0) == 0;
    }

    // Waits, turning the editor's loop, until the simulator's ports are back.
    bool WaitUntilBack(EditorDriver& d) const
    {
        return d.WaitUntil([&] { return Logged("# back"); });
    }
};

class ReplugDuringRecTest : public ReplugTest
{
protected:
    // The first get is taken, and the ports go for 100 ms without answering it.
    std::vector<std::string> SimulatorOptions() const override { return {"--replug", "100:1"}; }
};

TEST_F(ReplugDuringRecTest, TheNextRecWorksAndASendStoresWhatIsShown)
{
    const Preset favorite3 = Favorite3();
    const Bytes expected(favorite3.begin(), favorite3.end());
    std::string firstBoxes;
    std::string secondBoxes;
    std::string sendBoxes;
    Bytes modelAfterSecondRec;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            ASSERT_TRUE(d.Engine());
            ASSERT_TRUE(ClickAndWaitForBox(d, "fav2/recButton")) << "no box after the first REC";
            firstBoxes = DescribeBoxes(d);
            ASSERT_TRUE(WaitUntilBack(d)) << "the simulator's ports did not come back";

            // A second later, as a user who has read the box and closed it.
            d.WaitUntil([] { return false; }, 1000);
            ASSERT_TRUE(ClickAndWaitForBox(d, "fav3/recButton")) << "no box after the second REC";
            secondBoxes = DescribeBoxes(d);
            modelAfterSecondRec = ModelImage(*d.Engine());

            ASSERT_TRUE(ClickAndWaitForBox(d, "fav5/sendButton")) << "no box after SEND";
            sendBoxes = DescribeBoxes(d);
            d.WaitUntil([&] { return SimulatorPreset(5) == favorite3; }, 3000);
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(firstBoxes, "Retrieve Favorite Error: Error retrieving program from device.  Connect controller and "
                          "try again.\n");
    EXPECT_EQ(secondBoxes, "Retrieve Favorite: The favorite has been successfully retrieved.\n");
    EXPECT_EQ(modelAfterSecondRec, expected) << "the REC after the replug did not bring favorite 3";
    EXPECT_EQ(sendBoxes, "Send Favorite Success: Favorite has been sent successfully to the device.\n");
    EXPECT_EQ(SimulatorPreset(5), favorite3) << "the controller did not store what SEND said it sent";
}

class ReplugBetweenClicksTest : public ReplugTest
{
protected:
    std::vector<std::string> SimulatorOptions() const override { return {"--replug", "100"}; }
};

TEST_F(ReplugBetweenClicksTest, ASendSaysNotConnectedOrArrivesAndALaterSendArrives)
{
    const Preset favorite3 = Favorite3();
    std::string recBoxes;
    bool firstSaidSent = false;
    bool firstSaidNotConnected = false;
    bool firstArrived = false;
    std::string firstBoxes;
    std::string laterBoxes;

    EditorDriver driver;
    const int status = driver.Run(
        [&](EditorDriver& d)
        {
            ASSERT_TRUE(d.Engine());
            ASSERT_TRUE(ClickAndWaitForBox(d, "fav3/recButton")) << "no box after REC";
            recBoxes = DescribeBoxes(d);

            ASSERT_TRUE(m_simulator.Replug());
            ASSERT_TRUE(WaitUntilBack(d)) << "the simulator's ports did not come back";
            ASSERT_TRUE(ClickAndWaitForBox(d, "fav6/sendButton")) << "no box after the first SEND";
            firstBoxes = DescribeBoxes(d);
            firstSaidSent = ShowsSent(d);
            firstSaidNotConnected = ShowsNotConnected(d);
            // Whatever the box said: a message that arrives does so well within this, so a
            // SEND said not connected must not arrive in it either.
            firstArrived = d.WaitUntil([&] { return SimulatorPreset(6) == favorite3; }, 3000);

            // A moment later, as a user tries again.
            d.WaitUntil([] { return false; }, 2000);
            ASSERT_TRUE(ClickAndWaitForBox(d, "fav7/sendButton")) << "no box after the later SEND";
            laterBoxes = DescribeBoxes(d);
            d.WaitUntil([&] { return SimulatorPreset(7) == favorite3; }, 3000);
        });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(recBoxes, "Retrieve Favorite: The favorite has been successfully retrieved.\n");
    EXPECT_TRUE(firstSaidSent || firstSaidNotConnected) << firstBoxes;
    if (firstSaidSent)
    {
        EXPECT_TRUE(firstArrived) << "SEND said sent, and the controller got nothing";
    }
    else
    {
        EXPECT_FALSE(firstArrived) << "SEND said not connected, and the controller got it";
        EXPECT_NE(SimulatorPreset(6), favorite3)
            << "SEND said not connected, and the controller got it later";
    }
    EXPECT_EQ(laterBoxes, "Send Favorite Success: Favorite has been sent successfully to the device.\n");
    EXPECT_EQ(SimulatorPreset(7), favorite3) << "the later SEND did not arrive";
}

} // namespace
} // namespace QK
