// The call surface of the audio library the media plug-in plays music with.
// The library is its own shared object (libmirvanel_audio.so beside the
// plug-in), reached through one exported factory (AudioLibraryLoader.h), so
// the plug-in still loads when the library or a codec it needs is missing.
//
// Handles are opaque non-zero integers; 0 or a freed handle is refused with
// AudioError::Handle and changes nothing. Every call sets the calling thread's
// error code (ErrorGetCode), 0 on success.
#pragma once

#include <cstdint>

namespace mirvanel {

using AudioHandle = uint32_t;

class AudioOutputFactory;

// Answered by GetVersion: major version in the low word, minor in the high.
constexpr uint32_t kAudioLibraryVersion = 2;

// Error codes kept per thread.
enum class AudioError : int {
  Ok = 0,
  Memory = 1,        // out of memory
  FileOpen = 2,      // the file or address could not be opened
  Driver = 3,        // the output could not be opened
  Handle = 5,        // 0, unknown or freed handle
  Format = 6,        // the output does not take this format
  Position = 7,      // position outside the stream
  Init = 8,          // Init has not been called (or Free has)
  Already = 14,      // Init called twice, pause while paused
  IllegalType = 19,  // unknown effect type or data request
  IllegalParam = 20, // a parameter out of range
  Device = 23,       // no output device
  NotPlaying = 24,   // pause or resume of a channel that is not playing or paused
  NotAvailable = 37, // the value is not known (length of an endless stream)
  Timeout = 40,      // the stream did not answer in time
  FileForm = 41,     // not an audio file we can decode
  Ended = 45,        // the stream has ended
  Network = 32,      // the address is not http/https or could not be reached
  Unknown = -1,
};

// Channel states answered by ChannelIsActive.
enum : int {
  kAudioStopped = 0,
  kAudioPlaying = 1,
  kAudioStalled = 2,  // playing, but the source has no data yet
  kAudioPaused = 3,
};

// Actions of a user-file callback. Every action runs on the channel's own
// thread, never after StreamFree of the channel has returned.
enum : int {
  kAudioFileClose = 0,   // the stream is going away; answer 0
  kAudioFileRead = 1,    // param1 = byte count, param2 = buffer: > 0 bytes read, 0 = end, -1 = not yet
  kAudioFileLength = 3,  // answer the file's length in bytes (< 0 = unknown)
  kAudioFileSeek = 4,    // param1 = offset from the start: 1 = done, 0 = cannot
};
using AudioFileProc = int64_t (*)(int action, int64_t param1, void* param2, void* user);

// StreamGetFilePosition modes.
enum : int {
  kAudioFilePosDownload = 1,  // bytes of the file that have arrived
  kAudioFilePosEnd = 2,       // the file's total size (-1 while unknown)
};

// ChannelSetFX effect type: a peaking equaliser band.
constexpr int kAudioFxParamEq = 7;

// Parameters of one equaliser band (FXGetParameters / FXSetParameters).
struct AudioEqParams {
  float center;     // centre frequency in Hz, kept below 0.45 x the stream's sample rate
  float bandwidth;  // in semitones, 1..36
  float gain;       // in dB, -15..15
};
static_assert(sizeof(AudioEqParams) == 12);

// ChannelGetData request: 1024-point FFT giving 512 magnitudes (floats). A
// full-scale sine gives about 1.0 in its bin.
constexpr uint32_t kAudioDataFft1024 = 0x80000001;

// The library object. Lives as long as the loaded library; every method may be
// called from any thread.
class AudioLibrary {
public:
  virtual uint32_t GetVersion() noexcept = 0;
  virtual int ErrorGetCode() noexcept = 0;

  // device 1 = the default output (-1 means the same); freq is the output rate
  // the caller prefers (streams play at their own rate). Fails with
  // AudioError::Device when there is no output and none was chosen. Inits
  // are counted: a later one succeeds and keeps the output chosen first.
  virtual bool Init(int device, uint32_t freq) noexcept = 0;
  // Matches one Init; the last frees every stream and the output. Without an
  // Init to match it fails harmlessly (AudioError::Init).
  virtual bool Free() noexcept = 0;
  // Takes precedence over the environment's choice; nullptr restores it. The
  // factory must outlive every stream created after this call.
  virtual void SetOutputFactory(AudioOutputFactory* factory) noexcept = 0;

  virtual AudioHandle StreamCreateFile(const char* path, uint32_t flags) noexcept = 0;
  virtual AudioHandle WmaStreamCreateFile(const char* path, uint32_t flags) noexcept = 0;
  virtual AudioHandle StreamCreateFileUser(AudioFileProc proc, void* user, uint32_t flags) noexcept = 0;
  // http:// and https:// only.
  virtual AudioHandle StreamCreateUrl(const char* url, uint32_t flags) noexcept = 0;
  virtual bool StreamFree(AudioHandle channel) noexcept = 0;

  virtual int ChannelIsActive(AudioHandle channel) noexcept = 0;
  virtual bool StreamPlay(AudioHandle channel, bool flush, uint32_t flags) noexcept = 0;
  virtual bool ChannelPause(AudioHandle channel) noexcept = 0;
  virtual bool ChannelResume(AudioHandle channel) noexcept = 0;
  virtual bool ChannelStop(AudioHandle channel) noexcept = 0;
  // freq must be 0 (unchanged) and pan 0; volume 0..100 (-1 = unchanged).
  virtual bool ChannelSetAttributes(AudioHandle channel, int freq, int volume, int pan) noexcept = 0;

  // Lengths and positions count decoded 16-bit PCM bytes; -1 on failure.
  virtual int64_t StreamGetLength(AudioHandle channel) noexcept = 0;
  virtual int64_t ChannelGetPosition(AudioHandle channel) noexcept = 0;
  virtual bool ChannelSetPosition(AudioHandle channel, int64_t bytes) noexcept = 0;
  virtual double ChannelBytes2Seconds(AudioHandle channel, int64_t bytes) noexcept = 0;
  virtual int64_t ChannelSeconds2Bytes(AudioHandle channel, double seconds) noexcept = 0;
  virtual int64_t StreamGetFilePosition(AudioHandle channel, int mode) noexcept = 0;

  virtual AudioHandle ChannelSetFX(AudioHandle channel, int type) noexcept = 0;
  virtual bool FXGetParameters(AudioHandle fx, AudioEqParams* params) noexcept = 0;
  virtual bool FXSetParameters(AudioHandle fx, const AudioEqParams* params) noexcept = 0;
  // Fills buffer with 512 floats for kAudioDataFft1024; answers the bytes
  // written, or -1.
  virtual int32_t ChannelGetData(AudioHandle channel, void* buffer, uint32_t request) noexcept = 0;

protected:
  ~AudioLibrary() = default;
};

// The one export of libmirvanel_audio.so.
extern "C" {
using AudioLibraryFactory = AudioLibrary* (*)();
}
constexpr const char* kAudioLibraryFactoryName = "mirvanel_audio_library";
constexpr const char* kAudioLibraryFileName = "libmirvanel_audio.so";

}  // namespace mirvanel
