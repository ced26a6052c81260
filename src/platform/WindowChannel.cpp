/*
 * Passes a small numbered message between processes of the same user and brings one number back,
 * over a local packet socket named after a window class. On the receiving side Listen takes a
 * lock, binds the socket and gathers everything to watch behind one epoll descriptor;
 * HandlePending then accepts, serves and closes connections. On the sending side SendMessage
 * connects, writes one frame and waits for one reply. Connections go from Open to Serving to Done
 * in waiting_, and only Drop and Close take them out, which lets a handler call back into
 * HandlePending or close the channel while it is being served.
 */
#include "platform/WindowChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/RuntimeFolder.h"

namespace vexlo::platform {
namespace {

// DecodeFrame refuses a packet whose first bytes or version differ, so both ends must agree on the
// two; a change of the layout calls for another version.
constexpr unsigned char kMagic[4] = {'V', 'X', 'W', 'M'};
constexpr std::uint16_t kVersion = 1;
// A connection that has not sent its request within this time is closed.
constexpr long long kQuietConnectionLimitMs = 5000;
// At most this many connections wait for their request; a further one
// closes the oldest.
constexpr std::size_t kMaxWaitingConnections = 32;
constexpr std::size_t kMaxClassName = 64;

// Owns one descriptor and closes it on leaving the scope, which is what lets Listen and Connect
// return early at each failing step.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // Hands the descriptor to the caller, who must close it from then on.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the old descriptor before taking the new one, so it must not be given the one it
    // already holds.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Lowest byte first, whatever the processor's own order: 0x0102 in two bytes becomes 02 01. At
// most eight bytes make sense.
void PutLe(unsigned char* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t GetLe(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    // Widened before the shift, because shifting a plain int by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// The name becomes a file name. Without a slash it cannot leave the folder, and the ban on a
// leading dot rules out "." and "..". A name of 64 characters passes, one of 65 does not.
bool ValidClassName(std::string_view name) {
    if (name.empty() || name.size() > kMaxClassName || name[0] == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Deadlines use this clock because setting the system time does not move it.
long long MonotonicMs() {
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must leave room for its closing zero. An empty path is what ChannelSocketPath gives
    // for a bad name or a missing folder.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The kernel supplies these credentials, not the peer. Both ends ask: Connect about the listener,
// HandlePending about each caller.
bool PeerIsSameUser(int fd) {
    ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

// Reads one packet into a frame. MSG_TRUNC reports the real length, so a packet
// longer than a frame is recognised, not silently cut.
enum class ReadOutcome { Frame, Malformed, Closed, Timeout, Error };

// A wait of 0 only looks, as Serve does; SendMessage passes its time limit. A signal starts the
// wait afresh, so it can last longer than asked.
ReadOutcome ReadFrame(int fd, int waitMs, ChannelFrame& frame) {
    pollfd p {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return ReadOutcome::Error;
    if (r == 0) return ReadOutcome::Timeout;
    // DecodeFrame refuses a length other than one frame before it looks at the bytes, so the part
    // of an overlong packet that did not fit here is not missed.
    unsigned char buf[kChannelFrameSize + 1];
    ssize_t n;
    do {
        n = ::recv(fd, buf, sizeof buf, MSG_TRUNC | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n == 0) return ReadOutcome::Closed;
    // Readiness can turn out empty by the time of the read; that counts as nothing yet, not as a
    // failure.
    if (n < 0) return errno == EAGAIN ? ReadOutcome::Timeout : ReadOutcome::Error;
    return DecodeFrame(buf, static_cast<std::size_t>(n), frame) ? ReadOutcome::Frame : ReadOutcome::Malformed;
}

// Without MSG_NOSIGNAL a peer that has gone away would end the process with SIGPIPE; this way the
// send just fails. A packet socket takes the frame whole or not at all.
bool WriteFrame(int fd, const ChannelFrame& frame) {
    unsigned char buf[kChannelFrameSize];
    EncodeFrame(frame, buf);
    ssize_t n;
    do {
        n = ::send(fd, buf, sizeof buf, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof buf);
}

// Connects to the socket of className; -1 with status set when that fails.
int Connect(std::string_view className, SendStatus& status) {
    sockaddr_un addr {};
    if (!FillAddress(ChannelSocketPath(className), addr)) {
        status = SendStatus::NoWindow;
        return -1;
    }
    // Non-blocking, so a full backlog gives EAGAIN instead of a hang.
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        status = SendStatus::SystemError;
        return -1;
    }
    int r;
    do {
        r = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    if (r != 0) {
        // No socket file, or a file nobody listens on, both mean that no window is there. A full
        // queue is reported as a timeout, since the listener exists but is not keeping up.
        status = (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) ? SendStatus::NoWindow
                 : errno == EAGAIN                                             ? SendStatus::Timeout
                                                                               : SendStatus::Refused;
        return -1;
    }
    if (!PeerIsSameUser(fd.get())) {
        status = SendStatus::Refused;
        return -1;
    }
    status = SendStatus::Ok;
    return fd.release();
}

}  // namespace

// Layout by byte: mark 0 to 3, version 4 and 5, kind 6 and 7, msg 8 to 11, wParam 12 to 19, lParam
// 20 to 27. DecodeFrame must read the same offsets.
void EncodeFrame(const ChannelFrame& frame, unsigned char (&out)[kChannelFrameSize]) {
    std::memcpy(out, kMagic, 4);
    PutLe(out + 4, kVersion, 2);
    PutLe(out + 6, frame.kind, 2);
    PutLe(out + 8, frame.msg, 4);
    PutLe(out + 12, frame.wParam, 8);
    // The signed value travels as its bit pattern: -1 becomes eight bytes of FF and is -1 again
    // after decoding.
    PutLe(out + 20, static_cast<std::uint64_t>(frame.lParam), 8);
}

// The size is checked first, so the reads stay inside the data. The frame is written only after
// every check has passed, so a refusal leaves it as it was.
bool DecodeFrame(const unsigned char* data, std::size_t size, ChannelFrame& frame) {
    if (data == nullptr || size != kChannelFrameSize) return false;
    if (std::memcmp(data, kMagic, 4) != 0 || GetLe(data + 4, 2) != kVersion) return false;
    auto kind = static_cast<std::uint16_t>(GetLe(data + 6, 2));
    if (kind != kFrameRequest && kind != kFrameReply) return false;
    frame.kind = kind;
    frame.msg = static_cast<std::uint32_t>(GetLe(data + 8, 4));
    frame.wParam = GetLe(data + 12, 8);
    frame.lParam = static_cast<std::int64_t>(GetLe(data + 20, 8));
    return true;
}

std::string ChannelDirectory() { return PrivateRuntimeFolder().path; }

// With the class "Main" the result is the folder followed by "/Main.sock". Empty when the name is
// not valid or there is no folder.
std::string ChannelSocketPath(std::string_view className) {
    if (!ValidClassName(className)) return {};
    std::string dir = ChannelDirectory();
    if (dir.empty()) return {};
    return dir + "/" + std::string(className) + ".sock";
}

WindowChannel::~WindowChannel() { Close(); }

// May be called repeatedly; Listen does so before it starts. The socket file is removed while the
// lock is still held: once the lock is free, another process may have put its own socket at that
// path.
void WindowChannel::Close() {
    for (const Waiting& w : waiting_) ::close(w.fd);
    waiting_.clear();
    if (pollFd_ >= 0) {
        ::close(pollFd_);
        pollFd_ = -1;
    }
    if (timerFd_ >= 0) {
        ::close(timerFd_);
        timerFd_ = -1;
    }
    if (listenFd_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);  // releases the flock; the lock file itself stays
        lockFd_ = -1;
    }
    socketPath_.clear();
    handler_ = nullptr;
}

// Everything is built in local owners and moved into the members only at the end, so a failure at
// any step leaves the channel closed with the reason in error_.
ListenStatus WindowChannel::Listen(std::string_view className, MessageHandler handler) {
    Close();
    error_.clear();
    const auto fail = [this](ListenStatus status, std::string why) {
        error_ = std::move(why);
        return status;
    };
    if (!ValidClassName(className)) return fail(ListenStatus::BadClassName, "the window class name is not valid");
    const RuntimeFolder folder = PrivateRuntimeFolder();
    if (folder.path.empty()) return fail(ListenStatus::NoDirectory, folder.error);
    const std::string& dir = folder.path;
    const std::string base = dir + "/" + std::string(className);
    const std::string path = base + ".sock";
    sockaddr_un addr {};
    if (!FillAddress(path, addr)) return fail(ListenStatus::BadClassName, "the path " + path + " is too long");

    // The lock file is only something to lock; its content is not used. A symbolic link in its
    // place is refused.
    UniqueFd lock(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return fail(errno == ENOENT ? ListenStatus::NoDirectory : ListenStatus::SystemError,
                    "the file " + base + ".lock cannot be opened: " + std::strerror(errno));
    // The kernel drops this lock when the process ends, however it ends, so a crash does not block
    // the next start. A lock held elsewhere is an ordinary answer and leaves error_ empty.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? ListenStatus::AlreadyRunning
                                    : fail(ListenStatus::SystemError,
                                           "the file " + base + ".lock cannot be locked: " + std::strerror(errno));

    // Holding the lock, any socket file here was left by a process that died.
    struct stat st {};
    // Looks at the entry itself, not at what a link leads to, so a link counts as being in the way
    // and is not removed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail(ListenStatus::SystemError, path + " is in the way (not a socket)");
        if (::unlink(path.c_str()) != 0)
            return fail(ListenStatus::SystemError, path + " cannot be replaced: " + std::strerror(errno));
    }

    UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return fail(ListenStatus::SystemError, std::string("no socket: ") + std::strerror(errno));
    // The mask makes the socket file owner-only from the moment it exists. It applies to the whole
    // process, so it is put back straight after the bind, before the result is looked at.
    const mode_t oldMask = ::umask(0077);
    int r = ::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(oldMask);
    if (r != 0 || ::listen(sock.get(), 16) != 0)
        return fail(ListenStatus::SystemError, path + " cannot be listened on: " + std::strerror(errno));

    // One descriptor to watch: the listening socket, every connection that
    // has not sent its request yet, and the timer that ends quiet ones.
    UniqueFd poll(::epoll_create1(EPOLL_CLOEXEC));
    UniqueFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (poll.get() < 0 || timer.get() < 0)
        return fail(ListenStatus::SystemError, std::string("no event descriptor: ") + std::strerror(errno));
    // The descriptor stored with each event is not read back: HandlePending checks the sockets
    // itself, and the epoll set serves only to make pollFd_ readable when something happens.
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.fd = sock.get();
    if (::epoll_ctl(poll.get(), EPOLL_CTL_ADD, sock.get(), &ev) != 0)
        return fail(ListenStatus::SystemError, std::string("cannot watch the socket: ") + std::strerror(errno));
    ev.data.fd = timer.get();
    if (::epoll_ctl(poll.get(), EPOLL_CTL_ADD, timer.get(), &ev) != 0)
        return fail(ListenStatus::SystemError, std::string("cannot watch the timer: ") + std::strerror(errno));

    listenFd_ = sock.release();
    lockFd_ = lock.release();
    pollFd_ = poll.release();
    timerFd_ = timer.release();
    socketPath_ = path;
    handler_ = std::move(handler);
    return ListenStatus::Ok;
}

// Only an Open connection is still in the watched set; Serve has taken the others out. Erasing
// moves the later entries down by one, so a caller must not go on counting upwards.
void WindowChannel::Drop(std::size_t index) {
    if (waiting_[index].state == Waiting::Open) ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, waiting_[index].fd, nullptr);
    ::close(waiting_[index].fd);
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
}

// The pointer holds only until the list changes. After a handler has run, look the descriptor up
// again.
WindowChannel::Waiting* WindowChannel::Find(int fd) {
    for (Waiting& w : waiting_)
        if (w.fd == fd) return &w;
    return nullptr;
}

// One timer stands for all quiet connections by aiming at the earliest deadline. With none open
// the setting stays zero, which switches the timer off.
void WindowChannel::ArmQuietTimer() {
    itimerspec spec {};
    long long first = -1;
    for (const Waiting& w : waiting_)
        if (w.state == Waiting::Open && (first < 0 || w.deadlineMs < first)) first = w.deadlineMs;
    if (first >= 0) {
        const long long in = first - MonotonicMs();
        // A deadline already past becomes 1 ms, because zero would disarm the timer instead of
        // firing it.
        const long long ms = in < 1 ? 1 : in;
        // 2500 ms, for example, becomes 2 seconds and 500,000,000 nanoseconds.
        spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        spec.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
    }
    ::timerfd_settime(timerFd_, 0, &spec, nullptr);
}

// True when a request reached its end here. The connection must be in waiting_ and Open, as
// HandlePending makes sure just before the call.
bool WindowChannel::Serve(int fd) {
    ChannelFrame request;
    const ReadOutcome outcome = ReadFrame(fd, 0, request);
    if (outcome == ReadOutcome::Timeout) return false;  // nothing yet: it keeps waiting
    // Out of the watched set before the handler runs: a handler that runs a
    // nested main loop (a message box) may see HandlePending called again,
    // which must neither serve nor close this connection.
    ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, fd, nullptr);
    Find(fd)->state = Waiting::Serving;
    bool handled = false;
    // A malformed packet, a reply sent as a request or a closed peer gets no answer and goes
    // straight to Done.
    if (outcome == ReadOutcome::Frame && request.kind == kFrameRequest) {
        long result = 0;
        if (handler_) {
            result =
                handler_(request.msg, static_cast<unsigned long>(request.wParam), static_cast<long>(request.lParam));
        }
        // The descriptor is closed by then, and its number may already belong to something else,
        // so nothing may be written to it.
        if (!Find(fd)) return true;  // the channel was closed meanwhile (its connections with it)
        ChannelFrame reply;
        reply.kind = kFrameReply;
        // SendMessage compares this number with the one it sent.
        reply.msg = request.msg;
        reply.lParam = result;
        WriteFrame(fd, reply);
        handled = true;
    }
    // Only marked here; the sweep at the end of HandlePending closes it, so the list does not
    // shrink under a caller further up.
    if (Waiting* w = Find(fd)) w->state = Waiting::Done;  // the channel may have been closed meanwhile
    return handled;
}

// Returns true when at least one request was handled in this call. It does not wait: with nothing
// pending it runs through and sets the timer anew.
bool WindowChannel::HandlePending() {
    if (listenFd_ < 0) return false;
    bool handled = false;
    // New connections: each is served at once when its request is there,
    // otherwise it waits, watched, without holding anybody up.
    for (;;) {
        int raw;
        do {
            raw = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        } while (raw < 0 && errno == EINTR);
        // Usually this means the queue is empty, since the listening socket does not block.
        if (raw < 0) break;
        if (!PeerIsSameUser(raw)) {
            ::close(raw);
            continue;
        }
        if (waiting_.size() >= kMaxWaitingConnections) {
            // New entries go to the end, so the first Open one is the oldest. Connections being
            // served or already done are passed over.
            for (std::size_t i = 0; i < waiting_.size(); ++i)
                if (waiting_[i].state == Waiting::Open) {
                    Drop(i);
                    break;
                }
        }
        epoll_event ev {};
        // The hang-up event also wakes the channel for a peer that leaves without sending, which
        // Serve then sees as closed.
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = raw;
        if (::epoll_ctl(pollFd_, EPOLL_CTL_ADD, raw, &ev) != 0) {
            ::close(raw);
            continue;
        }
        waiting_.push_back({raw, MonotonicMs() + kQuietConnectionLimitMs, Waiting::Open});
    }
    // Every waiting connection whose request (or end) has come. A handler
    // may run a nested main loop that calls here again: the list is walked
    // by descriptor, and finished connections are closed afterwards.
    std::vector<int> open;
    // The descriptors are copied first because a handler can change waiting_ during the walk.
    for (const Waiting& w : waiting_)
        if (w.state == Waiting::Open) open.push_back(w.fd);
    for (const int fd : open) {
        // An earlier handler's nested call may have served or dropped this one already.
        const Waiting* w = Find(fd);
        if (w && w->state == Waiting::Open && Serve(fd)) handled = true;
        if (listenFd_ < 0) return handled;  // a handler closed the channel
    }
    std::uint64_t expirations = 0;
    // A failed read is the normal case of a timer that has not fired. Deadlines are judged by the
    // clock below, not by this count.
    if (::read(timerFd_, &expirations, sizeof expirations) < 0) expirations = 0;
    const long long now = MonotonicMs();
    // Backwards, so that an erased entry does not shift those still to be visited. A Serving entry
    // stays even past its deadline: a Serve call further up is still using it.
    for (std::size_t i = waiting_.size(); i-- > 0;)
        if (waiting_[i].state == Waiting::Done || (waiting_[i].state == Waiting::Open && waiting_[i].deadlineMs <= now))
            Drop(i);
    ArmQuietTimer();
    return handled;
}

// Connects and hangs up without a request; the listener drops such a connection without calling
// its handler.
bool FindWindow(std::string_view className) {
    SendStatus status;
    UniqueFd fd(Connect(className, status));
    return fd.get() >= 0;
}

// Blocks until the reply, the hang-up or the end of the time limit. A timeout does not call the
// message back: the listener may still handle it later.
SendResult SendMessage(std::string_view className, unsigned msg, unsigned long wParam, long lParam,
                       std::chrono::milliseconds timeout) {
    SendResult result;
    UniqueFd fd(Connect(className, result.status));
    if (fd.get() < 0) return result;

    ChannelFrame request;
    request.kind = kFrameRequest;
    request.msg = msg;
    request.wParam = wParam;
    request.lParam = lParam;
    if (!WriteFrame(fd.get(), request)) {
        result.status = SendStatus::Refused;
        return result;
    }
    // Kept between 0 and one hour, which also makes the cast to int lossless: -5 becomes 0 and
    // 4,000,000 becomes 3,600,000.
    const auto waitMs = timeout.count() < 0 ? 0 : timeout.count() > 3'600'000 ? 3'600'000 : timeout.count();
    ChannelFrame reply;
    switch (ReadFrame(fd.get(), static_cast<int>(waitMs), reply)) {
    case ReadOutcome::Frame:
        // Only a reply frame carrying the same message number counts as the answer.
        if (reply.kind != kFrameReply || reply.msg != msg) {
            result.status = SendStatus::BadReply;
            return result;
        }
        result.status = SendStatus::Ok;
        result.reply = static_cast<long>(reply.lParam);
        return result;
    case ReadOutcome::Malformed: result.status = SendStatus::BadReply; return result;
    // The listener hung up without answering, for instance because its channel was closed while
    // the handler ran.
    case ReadOutcome::Closed: result.status = SendStatus::Refused; return result;
    case ReadOutcome::Timeout: result.status = SendStatus::Timeout; return result;
    case ReadOutcome::Error: break;
    }
    result.status = SendStatus::Refused;
    return result;
}

}  // namespace vexlo::platform
