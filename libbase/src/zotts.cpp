// CTTSVoice on the speech synthesiser library: one worker thread synthesises queued texts and
// plays them on the sound device (ALSA) or hands them to an output function at playing pace.
#include "zobase/zotts.h"

#include <espeak-ng/speak_lib.h>
#if defined(ZO_TTS_ALSA)
#include <alsa/asoundlib.h>
#endif

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "zobase/zostring.h"

// Speaks queued texts in order on a worker thread that init_voice starts and the destructor joins.
// CTTSVoice's methods only change settings or add to the queue under the mutex; run() takes one
// text at a time, speak() feeds it to the synthesiser, and the synthesiser calls back into
// deliver() with the samples. The condition variable serves both directions: it wakes the worker
// for new texts or a stop, and wakes callers when a text is finished.
struct CTTSVoice::Engine {
    int sampleRate = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::wstring> queue;
    // Spoken never passes queued, and both change only under the mutex; the two are equal exactly
    // when nothing is waiting or being spoken.
    uint64_t queued = 0;  // texts handed in so far
    uint64_t spoken = 0;  // texts finished so far
    bool stopping = false;
    unsigned short rate = 0;
    unsigned short volume = 100;
    Output output = nullptr;
    void* outputContext = nullptr;
    std::thread worker;

    // State of the utterance being spoken; touched only by the worker thread.
    Output currentOutput = nullptr;
    void* currentContext = nullptr;
    std::chrono::steady_clock::time_point started;
    uint64_t samplesSoFar = 0;
#if defined(ZO_TTS_ALSA)
    // Null outside speak(), and also during it when an output function is set or the sound device
    // cannot be used; deliver() picks its path by this.
    snd_pcm_t* device = nullptr;
#endif

    // Returns the text's ticket, its place in the order of arrival. The third text gets 3 and is
    // finished once spoken reaches 3. The count is raised under the same lock as the push, so
    // tickets match queue order.
    uint64_t enqueue(std::wstring text) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(text));
        // Wakes all waiters, since the worker shares this variable with callers waiting for their
        // texts, and a single wake could reach one of those instead.
        changed.notify_all();
        return ++queued;
    }

    void run();
    void speak(const std::wstring& text, unsigned short rateNow, unsigned short volumeNow);
    int deliver(const short* samples, int count);
};

namespace {

void* g_engine = nullptr;  // the synthesiser's callback has no context of its own

// The rate scale of the interface, 0 normal and 10 three times as fast, in words per minute.
int wordsPerMinute(unsigned short rate) {
    // Rate 0 gives 175 words a minute and rate 5 about 303. Rate 10 would give 525, so it is held
    // at the library's maximum of 450, as is rate 9.
    const double wpm = espeakRATE_NORMAL * std::pow(3.0, rate / 10.0);
    return wpm > espeakRATE_MAXIMUM ? espeakRATE_MAXIMUM : static_cast<int>(wpm);
}

#if defined(ZO_TTS_ALSA)
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

void CTTSVoice::Engine::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !queue.empty(); });
        // A stop wins over waiting texts: those still queued are not spoken.
        if (stopping) {
            return;
        }
        std::wstring text = std::move(queue.front());
        queue.pop_front();
        // Settings and output are copied with the text, so a change made during speech takes
        // effect from the next text.
        const unsigned short rateNow = rate;
        const unsigned short volumeNow = volume;
        currentOutput = output;
        currentContext = outputContext;
        // The mutex must be free while speaking: deliver() locks it on this same thread, and
        // callers need it to queue texts or change settings.
        lock.unlock();
        speak(text, rateNow, volumeNow);
        lock.lock();
        // Counted even when the text was empty or could not be synthesised; otherwise a caller
        // waiting for its ticket would never wake.
        ++spoken;
        changed.notify_all();
    }
}

void CTTSVoice::Engine::speak(const std::wstring& text, unsigned short rateNow,
                              unsigned short volumeNow) {
    if (text.empty()) {
        return;
    }
    espeak_SetParameter(espeakRATE, wordsPerMinute(rateNow), 0);
    espeak_SetParameter(espeakVOLUME, volumeNow, 0);
    started = std::chrono::steady_clock::now();
    samplesSoFar = 0;
#if defined(ZO_TTS_ALSA)
    if (currentOutput == nullptr) {
        // A failed open or set-up leaves the device null, and the speech then passes in silence at
        // its normal pace.
        if (snd_pcm_open(&device, "default", SND_PCM_STREAM_PLAYBACK, 0) != 0) {
            device = nullptr;
        } else if (snd_pcm_set_params(device, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                      static_cast<unsigned>(sampleRate), 1, 200000) != 0) {
            snd_pcm_close(device);
            device = nullptr;
        }
    }
#endif
    // The size is in bytes and includes the terminating zero. Synthesis is synchronous: deliver()
    // runs inside this call, which returns when the text is done or aborted.
    espeak_Synth(text.c_str(), (text.size() + 1) * sizeof(wchar_t), 0, POS_CHARACTER, 0,
                 espeakCHARS_WCHAR, nullptr, nullptr);
#if defined(ZO_TTS_ALSA)
    if (device != nullptr) {
        // Waits until the samples already handed over have been heard, so the text is not counted
        // as spoken while it still sounds.
        snd_pcm_drain(device);
        snd_pcm_close(device);
        device = nullptr;
    }
#endif
}

// Called by the synthesiser on the worker thread with the next block of samples; 1 aborts.
int CTTSVoice::Engine::deliver(const short* samples, int count) {
    {
        // Held only for the check, so neither a blocking device write nor the output function runs
        // under the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) {
            return 1;
        }
    }
#if defined(ZO_TTS_ALSA)
    if (device != nullptr) {
        int left = count;
        while (left > 0) {
            // A write may take fewer frames than offered. With 1000 samples and 400 taken, left
            // becomes 600 and the next write starts at sample 400.
            snd_pcm_sframes_t written = snd_pcm_writei(device, samples + (count - left),
                                                       static_cast<snd_pcm_uframes_t>(left));
            if (written < 0) {
                // Recovers from an underrun or a suspended device; on success the same samples are
                // offered again.
                written = snd_pcm_recover(device, static_cast<int>(written), 1);
                if (written < 0) {
                    snd_pcm_close(device);
                    device = nullptr;  // the rest is paced like speech without a device
                    break;
                }
                continue;
            }
            left -= static_cast<int>(written);
        }
        if (device != nullptr) {
            return 0;
        }
    }
#endif
    if (currentOutput != nullptr) {
        // Runs on the worker thread, so the output function must not call textToVoice(), which
        // would wait for a text only this thread can finish.
        currentOutput(samples, count, sampleRate, currentContext);
    }
    // Without a device, keep the pace of playing: speaking lasts as long as the speech.
    samplesSoFar += static_cast<uint64_t>(count);
    // Computed from the running total rather than block by block, so rounding and delays do not
    // add up. At 22050 Hz, 2205 samples are due 100000 microseconds after the start.
    const auto due = started + std::chrono::microseconds(samplesSoFar * 1000000u /
                                                         static_cast<uint64_t>(sampleRate));
    std::unique_lock<std::mutex> lock(mutex);
    // New texts also signal this variable, but only a stop ends the wait early.
    changed.wait_until(lock, due, [this] { return stopping; });
    return stopping ? 1 : 0;
}

CTTSVoice* CTTSVoice::GetInstance() {
    static CTTSVoice instance;
    return &instance;
}

// If set-up fails, m_voice stays null and the public methods report failure or do nothing.
CTTSVoice::CTTSVoice() : m_voice(nullptr) {
    init_voice();
}

CTTSVoice::~CTTSVoice() {
    if (m_voice == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_voice->mutex);
        m_voice->stopping = true;
        m_voice->changed.notify_all();
    }
    // The worker must have ended before the synthesiser is shut down and the engine deleted, as it
    // may still be using both.
    if (m_voice->worker.joinable()) {
        m_voice->worker.join();
    }
    espeak_Terminate();
    g_engine = nullptr;
    delete m_voice;
    m_voice = nullptr;
}

bool CTTSVoice::init_voice() {
#if defined(ZO_TTS_ALSA)
    snd_lib_error_set_handler(quietAlsa);  // a machine without a sound card is not an error
#endif
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0);
    if (rate <= 0) {
        return false;
    }
    auto* engine = new (std::nothrow) Engine;
    if (engine == nullptr) {
        espeak_Terminate();
        return false;
    }
    engine->sampleRate = rate;
    espeak_SetSynthCallback([](short* samples, int count, espeak_EVENT*) -> int {
        auto* current = static_cast<Engine*>(g_engine);
        // The synthesiser signals the end of a text with null samples; there is nothing to play
        // then.
        if (current == nullptr || samples == nullptr || count <= 0) {
            return 0;
        }
        return current->deliver(samples, count);
    });
    // Mandarin where installed; otherwise the synthesiser keeps its default voice.
    espeak_SetVoiceByName("cmn");
    // Set before the worker starts, since the callback finds its engine only through this pointer.
    g_engine = engine;
    engine->worker = std::thread([engine] { engine->run(); });
    m_voice = engine;
    return true;
}

// Returns 1 when set, 0 when the rate is above 10 and the old one is kept, and -1 without an
// engine.
short CTTSVoice::setRate(unsigned short rate) {
    if (m_voice == nullptr) {
        return -1;
    }
    if (rate > 10) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_voice->mutex);
    m_voice->rate = rate;
    return 1;
}

short CTTSVoice::getRate(unsigned short* rate) {
    if (rate == nullptr || m_voice == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_voice->mutex);
    *rate = m_voice->rate;
    return 0;
}

short CTTSVoice::setVolume(unsigned short volume) {
    if (m_voice == nullptr) {
        return -1;
    }
    if (volume > 100) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_voice->mutex);
    m_voice->volume = volume;
    return 1;
}

short CTTSVoice::getVolume(unsigned short* volume) {
    if (volume == nullptr || m_voice == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_voice->mutex);
    *volume = m_voice->volume;
    return 1;
}

short CTTSVoice::textToVoice(const char* text) {
    if (text == nullptr || m_voice == nullptr) {
        return -1;
    }
    const uint64_t ticket = m_voice->enqueue(s2ws(text));
    std::unique_lock<std::mutex> lock(m_voice->mutex);
    // Later texts may be finished before this caller wakes, hence at least the ticket rather than
    // exactly it.
    m_voice->changed.wait(lock, [&] { return m_voice->spoken >= ticket || m_voice->stopping; });
    return 0;
}

short CTTSVoice::textToVoiceAsync(const char* text) {
    if (text == nullptr || m_voice == nullptr) {
        return -1;
    }
    m_voice->enqueue(s2ws(text));
    return 0;
}

long CTTSVoice::WaitUntilDone(unsigned long ms) {
    if (m_voice == nullptr) {
        return 0;
    }
    std::unique_lock<std::mutex> lock(m_voice->mutex);
    // Compares with the live count, so texts queued by others during the wait prolong it.
    auto done = [&] { return m_voice->spoken == m_voice->queued || m_voice->stopping; };
    // The largest 32-bit value means no time limit; any smaller one gives 1 when time runs out
    // first.
    if (ms >= 0xFFFFFFFFul) {
        m_voice->changed.wait(lock, done);
        return 0;
    }
    return m_voice->changed.wait_for(lock, std::chrono::milliseconds(ms), done) ? 0 : 1;
}

// The text being spoken keeps its old output and context, so the old context must stay valid until
// that text is finished.
void CTTSVoice::setOutput(Output output, void* context) {
    if (m_voice == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_voice->mutex);
    m_voice->output = output;
    m_voice->outputContext = context;
}

int CTTSVoice::sampleRate() const {
    // Needs no lock: the rate is set before the worker starts and does not change afterwards.
    return m_voice != nullptr ? m_voice->sampleRate : 0;
}
