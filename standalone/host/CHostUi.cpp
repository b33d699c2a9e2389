/*
 * Holds the process-wide dialog sink and poster and sends boxes and work through them. The sink is
 * a bare pointer that its installer must keep alive while it is set.
 */
#include "standalone/host/CHostUi.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{
std::atomic<CHostDialogSink*> g_pSink{nullptr};
std::mutex g_posterLock;
hostui::Poster g_poster;
} // namespace

namespace hostui
{
void SetDialogSink(CHostDialogSink* sink)
{
    g_pSink = sink;
}

CHostDialogSink* GetDialogSink()
{
    return g_pSink.load();
}

void SetPoster(Poster poster)
{
    std::lock_guard<std::mutex> guard(g_posterLock);
    g_poster = std::move(poster);
}

void ShowBox(const std::string& text, const std::string& caption)
{
    // Loaded once, so that the test and the call use the same pointer.
    CHostDialogSink* sink = g_pSink.load();
    if (sink != nullptr)
        sink->ShowMessage(text, caption);
    else
        std::fprintf(stderr, "VirmolSolo: %s: %s\n", caption.c_str(), text.c_str());
}

void PostToMainThread(std::function<void()> work)
{
    // Copied under the lock but called outside it: a poster that came back into this function or
    // SetPoster would otherwise deadlock on g_posterLock.
    Poster poster;
    {
        std::lock_guard<std::mutex> guard(g_posterLock);
        poster = g_poster;
    }
    if (poster)
        poster(std::move(work));
    else
        work();
}

} // namespace hostui
