#pragma once
// The window-message channel: how one Vexlo process finds another by window
// class and sends it a message (msg, wParam, lParam) that gets a reply.
//
// Each listening window class is a Unix domain socket (SOCK_SEQPACKET, so one
// frame is one packet) in the program's per-user private folder
// (platform/RuntimeFolder.h: created 0700; refused unless it is a real
// folder of ours that nobody else may change).
// The socket is "<class>.sock"; "<class>.lock" beside it is held with flock()
// by the listening process for its whole life, so a socket file left by a
// process that died is recognised as stale and replaced.
//
// One connection carries one message: the client connects, sends a request
// frame, reads the reply frame and closes. Both frames have the same fixed
// layout of 28 bytes, little-endian:
//   offset  size  field
//        0     4  magic "VXWM"
//        4     2  version, 1
//        6     2  kind: 1 request, 2 reply
//        8     4  msg (u32); the reply repeats the request's msg
//       12     8  wParam (u64); 0 in a reply
//       20     8  lParam (i64); in a reply, the handler's result
// Anything else (short, long, wrong magic, version or kind) is dropped without
// a reply. Both sides refuse a peer whose uid (SO_PEERCRED) differs from ours.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo::platform {

inline constexpr const char* kMainWindowClass = "ClsVexlo";

// Sent by a second start to the first instance: "bring your window forward".
// Above 0xFFFF, so it can never collide with a Windows message number the
// program uses (WM_COMMAND 0x0111 with the Exit command 32772, the tray
// callback 0x40A, the data-changed notification 0xBEC4). The handler answers 1.
inline constexpr unsigned kBringForwardMessage = 0x00010001u;
// Its wParam says how the second start was made. A first instance without a
// window (an automation server) opens its window for a plain start, opens it
// hidden for a -ShellMin start and stays without one for another automation
// start; a first instance with a window brings it forward in every case.
inline constexpr unsigned long kSecondStartPlain = 0;
inline constexpr unsigned long kSecondStartAutomation = 1;
inline constexpr unsigned long kSecondStartHidden = 2;

inline constexpr std::size_t kChannelFrameSize = 28;

using MessageHandler = std::function<long(unsigned msg, unsigned long wParam, long lParam)>;

enum class ListenStatus {
    Ok,
    AlreadyRunning,  // another live process listens on this class
    BadClassName,    // empty, too long, or not made of [A-Za-z0-9_.-]
    NoDirectory,     // the private directory is missing or not private
    SystemError,
};

enum class SendStatus {
    Ok,
    NoWindow,  // nobody listens on this class
    Refused,   // the peer closed without replying, or is another user
    Timeout,
    BadReply,
    SystemError,
};

struct SendResult {
    SendStatus status = SendStatus::SystemError;
    long reply = 0;
    [[nodiscard]] bool ok() const { return status == SendStatus::Ok; }
};

// The server side of one window class. Not copyable; closes and removes its
// socket file when destroyed.
class WindowChannel {
public:
    WindowChannel() = default;
    ~WindowChannel();
    WindowChannel(const WindowChannel&) = delete;
    WindowChannel& operator=(const WindowChannel&) = delete;

    // Creates the socket for className. Fails with AlreadyRunning while another
    // process (or another WindowChannel) listens on the same class.
    ListenStatus Listen(std::string_view className, MessageHandler handler);
    void Close();
    [[nodiscard]] bool IsListening() const { return listenFd_ >= 0; }

    // One descriptor for the event loop (an epoll set holding the listening
    // socket and every connection still waiting for its request); watch it
    // for input and call HandlePending() whenever it is readable.
    [[nodiscard]] int Fd() const { return pollFd_; }

    // Accepts every waiting connection and answers every request that has
    // arrived, without waiting for any: a connection that has sent nothing
    // yet stays open (at most five seconds) and is served when its request
    // comes. True when at least one message was handled.
    bool HandlePending();

    // Why the last Listen failed, for a person.
    [[nodiscard]] const std::string& Error() const { return error_; }

private:
    struct Waiting {
        int fd;
        long long deadlineMs;  // monotonic
        enum State { Open, Serving, Done } state;
    };
    bool Serve(int fd);
    Waiting* Find(int fd);
    void Drop(std::size_t index);
    void ArmQuietTimer();

    int listenFd_ = -1;
    int lockFd_ = -1;
    int pollFd_ = -1;
    int timerFd_ = -1;
    std::string socketPath_;
    std::string error_;
    MessageHandler handler_;
    std::vector<Waiting> waiting_;
};

// The directory holding the sockets (created when missing); empty when it
// cannot be had privately.
std::string ChannelDirectory();
// Where the socket of className lives; empty for an unusable class name.
std::string ChannelSocketPath(std::string_view className);

// True when a process listens on className.
bool FindWindow(std::string_view className);
// Sends one message and waits for its reply, at most `timeout` in all.
SendResult SendMessage(std::string_view className, unsigned msg, unsigned long wParam, long lParam,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Frame coding, shared by both sides (and the tests).
struct ChannelFrame {
    std::uint16_t kind = 0;
    std::uint32_t msg = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};
inline constexpr std::uint16_t kFrameRequest = 1;
inline constexpr std::uint16_t kFrameReply = 2;
void EncodeFrame(const ChannelFrame& frame, unsigned char (&out)[kChannelFrameSize]);
// False for anything that is not a well-formed frame of exactly kChannelFrameSize bytes.
bool DecodeFrame(const unsigned char* data, std::size_t size, ChannelFrame& frame);

}  // namespace vexlo::platform
