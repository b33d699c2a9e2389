// Spline envelopes on their own: the rendered table, the players' timing at a tempo, loop and release,
// velocity and smoothing, and the stream formats of the curve and of the envelope with its view bytes,
// including damaged and hostile records.

#include "engine/modulation/envelope/CEnvelope.h"

#include "engine/core/events/CSynchronizer.h"
#include "engine/core/programs/CProgram.h"
#include "support/EngineTestSupport.h"
#include "support/StreamableBytes.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace streamtest;

// Feeds hand-built byte records into one spline envelope and checks what comes out: the rendered
// table, the markers, a player's level from tick to tick, and the record written back. The fixture
// makes the envelope at 120 bpm, and SetCurve reads a record and then sets the curve parameter, so
// table and markers are looked at after both steps. CurveBytes and WithCount build sound and
// damaged input; Table and TableIsSound read the result. Tests that expect a record to be refused
// take a snapshot first and compare with it afterwards.
struct Point
{
    double time;
    double level;
    int kind;
};

// The curve's stream: version 1, count, then each point (version 1, kind, time, level).
Bytes CurveBytes(const std::vector<Point>& points)
{
    Bytes out;
    PutInt(out, 1);
    PutInt(out, static_cast<int>(points.size()));
    for (const Point& p : points)
    {
        PutInt(out, 1);
        PutInt(out, p.kind);
        PutFloat(out, p.time);
        PutFloat(out, p.level);
    }
    return out;
}

// The same record claiming another point count.
Bytes WithCount(Bytes bytes, std::int32_t count)
{
    Bytes counted;
    PutInt(counted, count);
    // The count comes right after the 4-byte version, so overwriting at offset 4 changes the
    // claimed number and leaves the points behind it alone.
    std::copy(counted.begin(), counted.end(), bytes.begin() + 4);
    return bytes;
}

// Returns a copy, so a table taken before a change can still be compared once the envelope has
// rendered a new one.
std::vector<float> Table(const CEnvelope& envelope)
{
    const float* values = envelope.GetPlayback().table.Read();
    return std::vector<float>(values, values + CEnvelopePlayback::kTableLength);
}

bool TableIsSound(const CEnvelope& envelope)
{
    for (float v : Table(envelope))
    {
        // The condition is negated as a whole because a NaN fails both comparisons; written as v <
        // 0 || v > 1 it would let a NaN through.
        if (!(v >= 0.0f && v <= 1.0f))
            return false;
    }
    return true;
}

class EnvelopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = enginetest::MakeInstance(false);
        // At this tempo a player moves 2 table units per tick, and the tick counts in the tests
        // below rest on that.
        env->GetSync()->SetTempo(120.0);
        envelope = new CEnvelope(env.get(), 181, CEnvelope::kLayout, "ENV 1", true);
    }
    float Param(int id) const { return envelope->FindParameter(id)->GetValue(); }
    // Setting the curve parameter after the read tells the envelope that its points have changed.
    // Tests that damage a record go the same way, so they also cover the update that follows a
    // refused read.
    void SetCurve(const Bytes& bytes)
    {
        Read(envelope->GetCurve(), bytes);
        envelope->FindParameter(CEnvelope::kCurveId)->SetValue(0.0f);
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    CEnvelope* envelope = nullptr; // deleted by the container manager
};
} // namespace

TEST_F(EnvelopeTest, DefaultCurveRendersItsPointsAndSetsTheMarkers)
{
    // The end marker lies one unit behind the last point at 3500. Loop start and release start
    // share the point at 3000, so a held note stays at that point's level, 0.45.
    EXPECT_EQ(Param(CEnvelope::kEnvEndId), 3501.0f);
    EXPECT_EQ(Param(CEnvelope::kLoopStartId), 3000.0f);
    EXPECT_EQ(Param(CEnvelope::kRelStartId), 3000.0f);
    const std::vector<float> table = Table(*envelope);
    struct Case
    {
        int time;
        float level;
    };
    // The first eight rows are the default curve's eight points, with the full level reached after
    // a single unit; 3501 is the end marker, where the table must already be silent.
    for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f}, Case{250, 0.7f}, Case{500, 0.6f}, Case{2000, 0.5f},
                          Case{3000, 0.45f}, Case{3250, 0.2f}, Case{3500, 0.0f}, Case{3501, 0.0f}})
        EXPECT_NEAR(table[static_cast<std::size_t>(c.time)], c.level, 1e-5) << c.time;
    EXPECT_TRUE(TableIsSound(*envelope));
}

TEST_F(EnvelopeTest, PlayerFollowsTheTableAtTheTempoHoldsAndReleases)
{
    CEnvelopeChannel* channel = envelope->CreateChannel();
    ASSERT_NE(channel, nullptr);
    // A reader of voice 0 gets the address of the channel's own output, so it follows the player
    // without asking the envelope again.
    EXPECT_EQ(envelope->GetOutput(0), channel->GetOutputPtr());
    const std::vector<float> table = Table(*envelope);
    // Full velocity scales by 1, so the output can be compared with the table directly.
    channel->NoteOn(60, 127, true, 0);
    // 120 bpm: 2 units per tick, so 125 ticks reach unit 250.
    for (int tick = 1; tick <= 3000; ++tick)
    {
        channel->Tick();
        // These ticks land on units 250, 500 and 2000, corners of the default curve.
        if (tick == 125 || tick == 250 || tick == 1000)
        {
            EXPECT_NEAR(channel->GetOutput(), table[static_cast<std::size_t>(2 * tick)], 1e-5) << tick;
        }
    }
    // Unit 3000 is reached at tick 1500; the other 1500 ticks must leave the player there instead
    // of running on into the release part.
    EXPECT_EQ(channel->GetState(), CEnvelopeChannel::kLoop);
    EXPECT_NEAR(channel->GetOutput(), 0.45f, 1e-5);

    channel->NoteOff(60, false, 0, 0, 0);
    int ticksToSilence = 0;
    // The cap ends the loop if the player does not go idle; the count of 1000 then fails the check
    // below instead of hanging the test.
    while (channel->GetState() != CEnvelopeChannel::kIdle && ticksToSilence < 1000)
    {
        channel->Tick();
        ++ticksToSilence;
    }
    EXPECT_NEAR(ticksToSilence, 251, 2); // (3501 - 3000) / 2 units per tick
    EXPECT_EQ(channel->GetOutput(), 0.0f);
}

TEST_F(EnvelopeTest, LoopJumpsBackAndVelocityScales)
{
    // The loop start goes down first, so it does not stand behind the release start on the way:
    // 500 against 3000, then 500 against 2000.
    envelope->FindParameter(CEnvelope::kLoopStartId)->SetValue(500.0f);
    envelope->FindParameter(CEnvelope::kRelStartId)->SetValue(2000.0f);
    CEnvelopeChannel* channel = envelope->CreateChannel();
    channel->NoteOn(60, 64, true, 0);
    // 64 / 127 is 0.504: velocity scales linearly.
    EXPECT_NEAR(channel->GetVelocityLevel(), 0.504f, 1e-3);
    float maxTime = 0.0f;
    bool jumped = false;
    float previous = 0.0f;
    for (int tick = 0; tick < 3000; ++tick)
    {
        channel->Tick();
        maxTime = std::max(maxTime, channel->GetTime());
        if (channel->GetTime() < previous)
        {
            jumped = true;
            // A jump takes off exactly one loop length. From 1998 the step would reach 2000 and
            // lands on 500 instead: 1998 + 2 - 500 = 1500.
            EXPECT_NEAR(previous + 2.0f - channel->GetTime(), 1500.0f, 1e-3);
        }
        previous = channel->GetTime();
        ASSERT_GE(channel->GetTime(), 0.0f);
    }
    EXPECT_TRUE(jumped);
    EXPECT_LT(maxTime, 2000.0f);

    // A loop shorter than one step cannot run away.
    envelope->FindParameter(CEnvelope::kLoopStartId)->SetValue(1000.0f);
    // The loop is now 0.5 units long against a step of 2. Taking off one length would turn 1002
    // into 1001.5, still outside, so a single subtraction per tick is not enough.
    envelope->FindParameter(CEnvelope::kRelStartId)->SetValue(1000.5f);
    for (int tick = 0; tick < 100; ++tick)
        channel->Tick();
    EXPECT_GE(channel->GetTime(), 1000.0f);
    EXPECT_LT(channel->GetTime(), 1000.5f);
}

TEST_F(EnvelopeTest, RetriggerFallsFromThePreviousLevel)
{
    // A slow rise: 0 to 1 over two beats.
    SetCurve(CurveBytes({{0, 0, 0}, {1000, 1, 0}, {2000, 0, 0}}));
    // Smoothing limits the fall per tick to 0.01 here. The rise is slower, 0.002 per tick, so it
    // follows the curve unhindered and 400 ticks reach unit 800, level 0.8.
    envelope->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.01f);
    CEnvelopeChannel* channel = envelope->CreateChannel();
    channel->NoteOn(60, 127, true, 0);
    for (int tick = 0; tick < 400; ++tick)
        channel->Tick();
    const float before = channel->GetOutput();
    ASSERT_NEAR(before, 0.8f, 1e-3);
    // The voice was still sounding: the new note starts from time 0 without a jump to 0.
    channel->NoteOn(62, 127, false, 0);
    channel->Tick();
    // The new note's table value at unit 2 is 0.002, far below the old level, so the output goes
    // down by the one allowed step, from 0.8 to 0.79.
    EXPECT_NEAR(channel->GetOutput(), before - 0.01f, 1e-5);
    // A free voice starts from zero.
    channel->NoteOn(64, 127, true, 0);
    channel->Tick();
    EXPECT_LT(channel->GetOutput(), 0.01f);
}

TEST_F(EnvelopeTest, HostileCurvesNeverPutNanIntoTheTable)
{
    struct Case
    {
        const char* what;
        std::vector<Point> points;
        int expectedCount; // after sanitising; 8 = the default curve
    };
    // Of points sharing a time one stays, so 0, 100, 100, 100, 200 gives 3. Unsorted points all
    // count, a NaN time or infinite level costs its point, and values out of range keep theirs.
    // Two points at time 0 shrink to one, too few for a curve, and the default takes over.
    const Case cases[] = {
        {"duplicate times", {{0, 0, 0}, {100, 1, 1}, {100, 0.5, 1}, {100, 0.2, 1}, {200, 0, 0}}, 3},
        {"unsorted", {{0, 0, 0}, {300, 0, 0}, {100, 1, 1}, {200, 0.5, 1}}, 4},
        {"not numbers", {{0, 0, 0}, {NAN, 1, 1}, {50, INFINITY, 0}, {100, 0.5, 1}, {200, 0, 0}}, 3},
        {"out of range", {{-50, 0, 0}, {100, 7, 1}, {1e9, -3, 0}}, 3},
        {"one point left", {{0, 0, 0}, {0, 1, 0}}, 8},
        {"no points", {}, 8},
    };
    for (const Case& c : cases)
    {
        SetCurve(CurveBytes(c.points));
        EXPECT_EQ(envelope->GetCurve().GetPointCount(), c.expectedCount) << c.what;
        EXPECT_TRUE(TableIsSound(*envelope)) << c.what;
        // The markers start at 3000, far behind a curve that ends at 200, so they have to follow
        // the new end and keep their order.
        EXPECT_LE(Param(CEnvelope::kLoopStartId), Param(CEnvelope::kRelStartId)) << c.what;
        EXPECT_LE(Param(CEnvelope::kRelStartId), Param(CEnvelope::kEnvEndId)) << c.what;
    }
}

TEST_F(EnvelopeTest, DamagedCurveRecordsLeaveThePointsAsTheyWere)
{
    SetCurve(CurveBytes({{0, 0, 0}, {100, 1, 0}, {400, 0, 0}}));
    const Bytes good = Write(envelope->GetCurve());
    Bytes truncated = CurveBytes({{0, 0, 0}, {50, 1, 0}, {90, 0.3, 1}, {120, 0, 0}});
    // The cut falls inside the fourth point. The three before it are complete, yet none of them
    // may reach the curve.
    truncated.resize(truncated.size() - 5);
    // The second record claims a million points and holds two. The third claims -2147483648,
    // written as a subtraction because 2147483648 is no int. The last ends within the version
    // number.
    const Bytes damaged[] = {
        truncated,
        WithCount(CurveBytes({{0, 0, 0}, {50, 1, 0}}), 1000000),
        WithCount(CurveBytes({{0, 0, 0}, {50, 1, 0}}), -1 - 0x7FFFFFFF),
        Bytes{1, 0, 0},
    };
    int index = 0;
    for (const Bytes& bytes : damaged)
    {
        SetCurve(bytes);
        EXPECT_TRUE(envelope->GetCurve().WasReadShort()) << index;
        // Comparing the written bytes covers count, kinds, times and levels in one go.
        EXPECT_EQ(Write(envelope->GetCurve()), good) << index;
        ++index;
    }
}

TEST_F(EnvelopeTest, InsertingAndRangesOfPoints)
{
    CEnvelopeDescSpline& curve = envelope->GetCurve();
    // Points 0 and 1 are one unit apart: nothing fits between them.
    EXPECT_EQ(curve.InsertPoint(0.5f, 0.5f, 0), nullptr);
    EXPECT_EQ(curve.InsertPoint(9000.0f, 0.5f, 0), nullptr); // after the last point
    CEvlSplinePoint* inserted = curve.InsertPoint(1000.0f, 0.55f, 1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(curve.GetPointCount(), 9);
    const auto range = curve.GetPointRange(inserted, false);
    // A point keeps one unit of distance from its neighbours, here those at 500 and 2000.
    EXPECT_EQ(range.first, 501.0f);
    EXPECT_EQ(range.second, 1999.0f);
    const auto following = curve.GetPointRange(inserted, true);
    // When the following points move along, the last one sets the limit. It lies 2500 behind the
    // inserted point and may go up to 59989, so the inserted point may go up to 57489.
    EXPECT_EQ(following.second, 59989.0f - (3500.0f - 1000.0f));
}

TEST_F(EnvelopeTest, APointRangeNeverEndsBeforeItBegins)
{
    // A Shift-scaled drag can leave points closer than the one-unit step, and a last point can sit at the
    // table's end: the range then shrinks to one time instead of ending before its start.
    CEnvelopeDescSpline& curve = envelope->GetCurve();
    CEvlSplinePoint* crowded = curve.GetPoint(2);
    // Times are written directly, past the range rules. One unit from each neighbour would give
    // 250.6 to 249.4, an end before its start.
    curve.GetPoint(1)->m_time = 249.6f;
    curve.GetPoint(3)->m_time = 250.4f;
    CEvlSplinePoint* last = curve.GetPoint(curve.GetPointCount() - 1);
    // One unit after this point is 59990.5, already behind the upper limit of 59989.
    curve.GetPoint(curve.GetPointCount() - 2)->m_time = 59989.5f;
    last->m_time = 59989.8f;
    for (const CEvlSplinePoint* point : {crowded, last})
    {
        for (bool moveFollowing : {false, true})
        {
            const auto range = curve.GetPointRange(point, moveFollowing);
            EXPECT_LE(range.first, range.second) << point->m_time << " following " << moveFollowing;
        }
    }
}

TEST_F(EnvelopeTest, ProgramsCarryCurveMarkersAndViewBytesWithoutAnEditor)
{
    SetCurve(CurveBytes({{0, 0, 0}, {100, 1, 0}, {700, 0.5, 1}, {900, 0.25, 1}, {1200, 0, 0}}));
    envelope->FindParameter(CEnvelope::kLoopStartId)->SetValue(300.0f);
    envelope->FindParameter(CEnvelope::kRelStartId)->SetValue(800.0f);
    envelope->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.5f);
    envelope->SetViewData({9, 8, 7});
    const Bytes curveBefore = Write(envelope->GetCurve());
    const std::vector<float> tableBefore = Table(*envelope);

    CProgram program(envelope, "Data(Envelope)", 1000, "Data(Envelope)", 0);
    program.ReadParameterValues();
    const std::vector<std::uint8_t> blob = program.WriteToBuffer();

    envelope->Reset();
    envelope->FindParameter(CEnvelope::kCurveId)->SetValue(0.0f);
    envelope->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.01f);
    // Without this the comparisons after the load would also pass if the program restored nothing.
    ASSERT_NE(Write(envelope->GetCurve()), curveBefore);

    CProgram back(envelope, "Data(Envelope)", 1000, "#+~", 0);
    ASSERT_TRUE(back.ReadFromBuffer(blob.data(), blob.size()));
    back.WriteParameterValues();
    EXPECT_EQ(Write(envelope->GetCurve()), curveBefore);
    EXPECT_EQ(Table(*envelope), tableBefore);
    EXPECT_EQ(Param(CEnvelope::kLoopStartId), 300.0f);
    EXPECT_EQ(Param(CEnvelope::kRelStartId), 800.0f);
    // The test did not set this one: it follows from the restored last point, 1200 + 1.
    EXPECT_EQ(Param(CEnvelope::kEnvEndId), 1201.0f);
    EXPECT_EQ(Param(CEnvelope::kSmoothingId), 0.5f);
    EXPECT_EQ(envelope->GetViewData(), (std::vector<unsigned char>{9, 8, 7}));
}

TEST_F(EnvelopeTest, DamagedEnvelopeRecordsChangeNothing)
{
    envelope->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.25f);
    envelope->SetViewData({1, 2, 3});
    const Bytes good = Write(*envelope);
    // Common front of the two hand-built records: two integers, four values with NaN as the last,
    // then a valid curve. The damage comes behind it, so a reader that stored values as it went
    // would already have changed the envelope.
    Bytes nanSmoothing;
    PutInt(nanSmoothing, 1);
    PutInt(nanSmoothing, 0);
    for (double v : {3000.0, 3000.0, 3501.0, static_cast<double>(NAN)})
        PutFloat(nanSmoothing, v);
    const Bytes curve = Write(envelope->GetCurve());
    nanSmoothing.insert(nanSmoothing.end(), curve.begin(), curve.end());
    // One entry of view data claims 2147483632 bytes and none follow; the size must not be
    // believed before the data is there.
    Bytes hugeView = nanSmoothing;
    for (std::int32_t v : {1, 1, 0, 0x7FFFFFF0})
        PutInt(hugeView, v);
    // Here the number of entries is the lie, again with nothing behind it.
    Bytes manyEntries = nanSmoothing;
    for (std::int32_t v : {1, 0x7FFFFFFF})
        PutInt(manyEntries, v);

    for (const Bytes& bytes : {Bytes(good.begin(), good.begin() + 30), hugeView, manyEntries})
    {
        Read(*envelope, bytes);
        EXPECT_EQ(Param(CEnvelope::kSmoothingId), 0.25f);
        EXPECT_EQ(envelope->GetViewData(), (std::vector<unsigned char>{1, 2, 3}));
        EXPECT_TRUE(TableIsSound(*envelope));
    }
}
