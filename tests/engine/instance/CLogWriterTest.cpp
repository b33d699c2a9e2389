// The log's writer thread: lines from many threads arrive whole and in each thread's order, a full queue
// drops and counts instead of waiting, and a file stops at its size limit with one last line.

#include "engine/instance/CLogWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Drives the log writer with real streams and compares what comes out with what was pushed. Each
// test starts the writer on streams it opened itself, pushes lines, lets the writer finish with
// WaitUntilWritten or Stop, and closes the streams only after Stop. The temporary files are read
// back from their beginning through the same stream the writer used, so nothing may be waiting to
// be written at that moment. The pipe of the second test is emptied by a thread instead.
std::string ReadAll(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

std::string Line(int thread, int index)
{
    // Every seventh line spans several slots of the queue.
    const std::string tail = index % 7 == 0 ? std::string(300, static_cast<char>('a' + thread)) : "";
    return "t" + std::to_string(thread) + " line " + std::to_string(index) + tail;
}
} // namespace

TEST(CLogWriter, LinesFromManyThreadsArriveWholeInEachThreadsOrder)
{
    std::FILE* log = std::tmpfile();
    std::FILE* vst = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(vst, nullptr);
    // The header's line end gives the first logged line a newline in front, which the search below
    // needs.
    for (std::FILE* file : {log, vst})
        std::fputs("header\n", file);
    CLogWriter writer;
    writer.Start(log, vst);
    constexpr int kThreads = 4;
    constexpr int kLines = 1500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&writer, t]
            {
                for (int i = 0; i < kLines; ++i)
                {
                    const std::string line = Line(t, i);
                    // Lines dropped for a full queue are counted; the test keeps the queue from filling.
                    while (!writer.Push(line.c_str(), t == 0 ? CLogWriter::kBothFiles : CLogWriter::kLogFile,
                                        false))
                        std::this_thread::yield();
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // With the pushing threads joined, no line can arrive after this wait, so the files are
    // complete when read.
    writer.WaitUntilWritten();
    const std::string logText = ReadAll(log);
    const std::string vstText = ReadAll(vst);
    writer.Stop();

    for (int t = 0; t < kThreads; ++t)
    {
        std::size_t position = 1;
        for (int i = 0; i < kLines; ++i)
        {
            const std::string line = "\n" + Line(t, i) + "\n";
            // Starts one character back because neighbouring lines share a newline. A match at 6
            // of 11 characters sets the position to 17, and the next search starts at 16, on the
            // closing newline.
            const std::size_t found = logText.find(line, position - 1);
            ASSERT_NE(found, std::string::npos) << line;
            position = found + line.size();
            EXPECT_EQ(vstText.find(line) != std::string::npos, t == 0) << line;
        }
    }
    std::fclose(log);
    std::fclose(vst);
}

TEST(CLogWriter, FullQueueDropsCountsAndReportsWithoutWaiting)
{
    // The writer thread blocks on a pipe nobody reads yet, so the queue fills and the pushes that find it
    // full must return at once.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* out = fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);
    CLogWriter writer;
    writer.Start(out, nullptr);
    const std::string filler(100, 'x');
    std::vector<int> kept;
    // Each line is tried once, without a retry, so it is either kept or counted as dropped, and
    // the two must add up to the number of pushes.
    for (int i = 0; i < 3 * static_cast<int>(CLogWriter::kSlotCount); ++i)
        if (writer.Push((std::to_string(i) + " " + filler).c_str(), CLogWriter::kLogFile, false))
            kept.push_back(i);
    const unsigned long dropped = writer.GetDroppedCount();
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(kept.size() + dropped, 3 * CLogWriter::kSlotCount);

    std::string text;
    std::thread reader(
        [&]
        {
            char buffer[4096];
            for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(n));
        });
    // The reader has to be running by now, since the queued lines can only go out once the pipe is
    // being emptied.
    writer.Stop();
    // Closing the write end makes the reader's read return 0 and end its loop; joining the reader
    // before this would wait forever.
    std::fclose(out);
    reader.join();
    close(fds[0]);

    std::size_t position = 0;
    for (int i : kept)
    {
        const std::string line = std::to_string(i) + " " + filler + "\n";
        const std::size_t found = text.find(line, position);
        ASSERT_NE(found, std::string::npos) << i;
        position = found + line.size();
    }
    EXPECT_NE(
        text.find("CLogWriter: " + std::to_string(dropped) + " log lines dropped, the queue was full\n"),
        std::string::npos);
}

TEST(CLogWriter, FileStopsAtTheLimitWithOneLastLine)
{
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    CLogWriter writer;
    writer.Start(log, nullptr);
    const std::string line(99, 'y');
    // A line is 99 characters and a newline, 100 bytes, so this offers twice what the file may
    // hold.
    const long lines = 2 * CLogWriter::kMaxFileBytes / 100;
    for (long i = 0; i < lines; ++i)
    {
        writer.Push(line.c_str(), CLogWriter::kLogFile, false);
        // Lets the writer catch up now and then, so that the file fills. The loop runs on past the
        // limit, so the wait must also return when lines are no longer written.
        if (i % 2000 == 0)
            writer.WaitUntilWritten();
    }
    writer.Stop();
    const std::string text = ReadAll(log);
    std::fclose(log);
    EXPECT_LE(static_cast<long>(text.size()), CLogWriter::kMaxFileBytes);
    // The file has to end close below the limit, which leaves room for a line that no longer
    // fitted.
    EXPECT_GT(static_cast<long>(text.size()), CLogWriter::kMaxFileBytes - 1024);
    const std::string last = std::string(CLogWriter::kLimitLine) + "\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // The first occurrence is the one at the very end, so the limit line was written just once.
    EXPECT_EQ(text.find(CLogWriter::kLimitLine), text.size() - last.size());
}
