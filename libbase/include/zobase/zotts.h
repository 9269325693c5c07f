// CTTSVoice: the process-wide speech output of libzoBase. It speaks code page 936 text with the
// Mandarin voice where one is installed (otherwise the default voice), synchronously or in the
// background, on the sound device or into an output function.
#pragma once

#include "zobase_export.h"

// One instance per process (GetInstance), made on the first call and destroyed at exit. All
// operations may be called from any thread; speaking happens on a worker thread of its own, one
// text after another in the order given.
//
// The voice is the synthesiser's Mandarin voice ("cmn") where installed, else its default one.
// There is no per-thread set-up to make, and no time limit on synchronous speaking: textToVoice
// waits behind queued texts until its own has been spoken.
//
// Result conventions differ by operation: 1 is success for setRate, setVolume and getVolume, 0
// for getRate; -1 everywhere means there is no voice (or a null argument).
class ZOBASE_API CTTSVoice {
public:
    // Receives the speech as 16-bit mono samples at sampleRate, on the speaking thread.
    typedef void (*Output)(const short* samples, int count, int sampleRate, void* context);

    static CTTSVoice* GetInstance();

    virtual ~CTTSVoice();
    // Rates 0 to 10 (each step about 12% faster than the one before) give 1; any other value is
    // refused with 0 and the rate stays. -1 without a voice.
    virtual short setRate(unsigned short rate);
    // Stores the rate and returns 0; -1 for a null pointer or without a voice.
    virtual short getRate(unsigned short* rate);
    // Volumes 0 to 100 give 1; others are refused with 0. -1 without a voice.
    virtual short setVolume(unsigned short volume);
    // Stores the volume and returns 1; -1 for a null pointer or without a voice.
    virtual short getVolume(unsigned short* volume);
    // Converts the text from code page 936 and speaks it after what is already queued; returns 0
    // once it has been spoken (text that does not convert speaks nothing). -1 for a null text or
    // without a voice.
    virtual short textToVoice(const char* text);
    // The same, returning 0 at once while the speaking goes on in the background.
    virtual short textToVoiceAsync(const char* text);
    // Waits at most ms milliseconds (0xFFFFFFFF: no limit) for everything queued to be spoken:
    // 0 when it has been, 1 when the time ran out; 0 without a voice.
    virtual long WaitUntilDone(unsigned long ms);

    // Sends the speech to output instead of the sound device (null: the sound device again),
    // delivered at the pace it would play, so speaking takes as long as it would aloud. Without
    // a sound device the speech is paced the same way and not heard.
    void setOutput(Output output, void* context);
    // Samples per second of the speech; 0 without a voice.
    int sampleRate() const;

protected:
    CTTSVoice();
    // Starts the synthesiser, picks the voice and starts the speaking thread; false when no
    // synthesiser could be started (every operation is then a no-op).
    bool init_voice();

private:
    CTTSVoice(const CTTSVoice&) = delete;
    CTTSVoice& operator=(const CTTSVoice&) = delete;

    struct Engine;
    Engine* m_voice;
};
