// The envelope editor's stored view state: it comes back from programs written by any version or damaged on
// the way, so every value read must leave an editor that can draw its grid and map pixels to times.

#include "engine/modulation/envelope/CEnvelopeViewState.h"

#include "support/StreamableBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using namespace streamtest;

struct Stored
{
    double zoom;
    double scroll;
    int gridFlag;
    double gridStep;
    int divisions;
};

Bytes StateBytes(int version, const Stored& stored, double snap = 1.0)
{
    Bytes out;
    PutInt(out, version);
    PutFloat(out, stored.zoom);
    PutFloat(out, stored.scroll);
    PutInt(out, 0);
    PutInt(out, stored.gridFlag);
    PutFloat(out, stored.gridStep);
    PutInt(out, stored.divisions);
    if (version >= 2)
        PutFloat(out, snap);
    return out;
}
} // namespace

TEST(CEnvelopeViewStateTest, ReadClampsEveryValueAnEditorDividesByOrLoopsOver)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        Stored stored;
        float zoom;
        float scroll;
        int gridMode;
    };
    const Case cases[] = {
        {{20, 0, 1, 250, 4}, 20.0f, 0.0f, 4},      // as written by the editor
        {{0, 0, 1, 250, 4}, 1.0f, 0.0f, 4},        // zoom 0 would divide by zero
        {{-3, -500, 1, -250, 4}, 1.0f, 0.0f, 4},   // negative zoom, scroll and grid step
        {{nan, nan, 1, nan, 4}, 20.0f, 0.0f, 4},   // no numbers at all
        {{1e9, 1e9, 1, 0, 4}, 50.0f, 59999.0f, 4}, // grid step 0 would loop for ever
        {{inf, -inf, 1, 1, 4}, 20.0f, 0.0f, 4},
        {{1000, 100, 1, 250, 0}, 50.0f, 100.0f, 1}, // divisions below the range
        {{5, 100, 1, 250, 99}, 5.0f, 100.0f, 8},    // and above it
        {{5, 100, 0, 250, -7}, 5.0f, 100.0f, 0},    // no grid ("None") whatever the divisions
    };
    for (const Case& c : cases)
    {
        CEnvelopeViewState state;
        Read(state, StateBytes(2, c.stored));
        EXPECT_EQ(state.GetZoom(), c.zoom) << c.stored.zoom;
        EXPECT_EQ(state.GetScroll(), c.scroll) << c.stored.scroll;
        EXPECT_EQ(state.GetGridMode(), c.gridMode) << c.stored.divisions;
        EXPECT_GE(state.GetDivisions(), 1);
        EXPECT_LE(state.GetDivisions(), CEnvelopeViewState::kMaxDivisions);
        EXPECT_EQ(state.GetGridStep(), 1000.0f / static_cast<float>(state.GetDivisions()));
    }
}

TEST(CEnvelopeViewStateTest, GridNoneAndSnapSurviveAWriteAndRead)
{
    CEnvelopeViewState written;
    written.SetGridMode(0);
    written.SetSnap(false);
    written.SetZoom(7.5f);
    written.SetScroll(1234.0f);
    CEnvelopeViewState read;
    Read(read, Write(written));
    EXPECT_EQ(read.GetGridMode(), 0);
    EXPECT_FALSE(read.IsGridOn());
    EXPECT_FALSE(read.IsSnapOn());
    EXPECT_EQ(read.GetZoom(), 7.5f);
    EXPECT_EQ(read.GetScroll(), 1234.0f);

    written.SetGridMode(3);
    Read(read, Write(written));
    EXPECT_EQ(read.GetGridMode(), 3);
}

TEST(CEnvelopeViewStateTest, OldRecordsKeepSnapAndShortRecordsChangeNothing)
{
    CEnvelopeViewState state;
    state.SetSnap(false);
    // Version 1 stored no snap: the current setting stays.
    Read(state, StateBytes(1, {10, 50, 1, 500, 2}));
    EXPECT_EQ(state.GetZoom(), 10.0f);
    EXPECT_EQ(state.GetGridMode(), 2);
    EXPECT_FALSE(state.IsSnapOn());

    Bytes cut = StateBytes(2, {3, 900, 0, 1000, 1}, 1.0);
    cut.resize(cut.size() - 6);
    Read(state, cut);
    EXPECT_EQ(state.GetZoom(), 10.0f);
    EXPECT_EQ(state.GetScroll(), 50.0f);
    EXPECT_EQ(state.GetGridMode(), 2);
}

TEST(CEnvelopeViewStateTest, AProgramLoadWhileTheEditorZoomsLeavesAWholeState)
{
    // A host thread loads programs (reading the view bytes) and saves them while the editor pans and zooms:
    // every state seen is one that was written whole.
    CEnvelopeViewState state;
    CEnvelopeViewState stored;
    stored.SetZoom(7.0f);
    stored.SetScroll(700.0f);
    const Bytes program = Write(stored);
    std::atomic<bool> torn{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                Read(state, program);
                Write(state);
            }
        });
    for (int i = 0; i < 300; ++i)
    {
        state.SetZoom(3.0f);
        state.SetScroll(300.0f);
        const CEnvelopeViewState::Values values = state.GetValues();
        if (values.scroll != values.zoom * 100.0f && values.scroll != 300.0f && values.scroll != 0.0f)
            torn = true;
    }
    host.join();
    EXPECT_FALSE(torn.load());
}
