/*
 * Drives WindowChannel and the SendMessage() and FindWindow() side over real Unix sockets, in
 * scratch directories chosen through environment variables. A listening channel does nothing until
 * HandlePending() is called, so most exchanges start a ServerThread that polls its descriptor,
 * while the test thread sends and then compares the reply and what the handler recorded. Frames
 * are also built by hand to send malformed, late or foreign requests, and child processes stand in
 * for second starts, dead instances and other users. The last tests check which folder the sockets
 * go to and when that folder is refused.
 */
#include "platform/WindowChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace vexlo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kClass = "ClsVexlo";

// Runs HandlePending() on its own thread whenever the channel's socket is readable.
class ServerThread {
public:
    // The pipe is made before the thread starts, since the loop polls its read end from the first
    // round. The channel is held by reference: declare it before this object, so that the thread
    // is joined before the channel goes.
    explicit ServerThread(WindowChannel& channel) : channel_(channel) {
        if (::pipe(stop_) != 0) std::abort();
        thread_ = std::thread([this] {
            for (;;) {
                pollfd fds[2] = {{channel_.Fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0) continue;
                if (fds[1].revents != 0) return;
                if (fds[0].revents != 0) channel_.HandlePending();
            }
        });
    }
    ~ServerThread() {
        // The thread sleeps in poll() without a timeout; this byte wakes it. The pipe is closed
        // only after the join, when nobody polls it any more.
        ssize_t n = ::write(stop_[1], "x", 1);
        (void)n;
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

private:
    WindowChannel& channel_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

struct Received {
    unsigned msg;
    unsigned long wParam;
    long lParam;
    bool operator==(const Received&) const = default;
};

// Each test gets a new directory through VEXLO_CHANNEL_DIR, so sockets of a running program or of
// an earlier test can't interfere.
class WindowChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array, not a pointer to a literal: mkdtemp() writes the final name over the X
        // characters.
        char pattern[] = "/tmp/vexlo-chan-XXXXXX";
        dir_ = mkdtemp(pattern);
        ::setenv("VEXLO_CHANNEL_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VEXLO_CHANNEL_DIR");
        fs::remove_all(dir_);
    }

    // A handler that records what arrives and answers `answer`.
    MessageHandler Recorder(long answer = 0) {
        // The handler runs on whichever thread calls HandlePending() while the test reads on its
        // own, hence the lock here and in ReceivedSoFar(). It keeps a pointer to the fixture and
        // must not outlive it.
        return [this, answer](unsigned msg, unsigned long w, long l) {
            std::lock_guard<std::mutex> guard(mutex_);
            received_.push_back({msg, w, l});
            return answer;
        };
    }
    std::vector<Received> ReceivedSoFar() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

    // Forks a child that runs `body` and returns the child's exit code.
    template <typename Body>
    static int InChild(Body body) {
        pid_t pid = ::fork();
        // _exit() ends the child without running destructors or exit handlers for the state copied
        // from the parent, so the child's copies of the parent's channels don't clean up. Only the
        // low 8 bits of the body's result come back.
        if (pid == 0) ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }

    fs::path dir_;
    std::mutex mutex_;
    std::vector<Received> received_;
};

TEST_F(WindowChannelTest, MessagesTravelIntactAndGetTheirReplies) {
    // The handler's reply depends on what arrived, so a mixed-up field shows.
    std::vector<long> replies;
    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass,
                            [&](unsigned msg, unsigned long w, long l) {
                                std::lock_guard<std::mutex> guard(mutex_);
                                received_.push_back({msg, w, l});
                                // The reply is picked by arrival number: the third message gets
                                // replies[2]. An extra message would make at() throw instead of
                                // being answered unnoticed.
                                return replies.at(received_.size() - 1);
                            }),
              ListenStatus::Ok);
    ServerThread thread(server);

    const struct {
        Received sent;
        long reply;
    } cases[] = {
        {{0x0111, 32772, 0}, 0},                           // the tray Exit command
        {{0xBEC4, 0, 0}, 0xBEC4},                          // "are you there" of the data-changed sender
        {{0xBEC4, 2, 0x12345678}, 0},                      // data changed
        {{kBringForwardMessage, 0, 0}, 1},                 // second start
        {{0xFFFFFFFFu, ULONG_MAX, LONG_MIN}, LONG_MAX},    // every bit of every field
        {{1, 0x8000000000000001ul, -2}, LONG_MIN},
    };
    for (const auto& c : cases) replies.push_back(c.reply);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.msg);
        SendResult result = SendMessage(kClass, c.sent.msg, c.sent.wParam, c.sent.lParam, 10s);
        ASSERT_EQ(result.status, SendStatus::Ok);
        EXPECT_EQ(result.reply, c.reply);
    }
    std::vector<Received> expected;
    for (const auto& c : cases) expected.push_back(c.sent);
    EXPECT_EQ(ReceivedSoFar(), expected);
}

TEST_F(WindowChannelTest, OnlyOneListenerPerClassWhileItLives) {
    WindowChannel first;
    ASSERT_EQ(first.Listen(kClass, Recorder()), ListenStatus::Ok);
    EXPECT_TRUE(FindWindow(kClass));
    EXPECT_FALSE(FindWindow("ClsOther"));

    WindowChannel second;
    // A refused Listen() leaves the object usable: second takes the class over at the end, once
    // first has closed.
    EXPECT_EQ(second.Listen(kClass, Recorder()), ListenStatus::AlreadyRunning);
    EXPECT_FALSE(second.IsListening());
    // The same from another process, as a second start would be.
    EXPECT_EQ(InChild([] {
                  WindowChannel other;
                  return static_cast<int>(other.Listen(kClass, nullptr));
              }),
              static_cast<int>(ListenStatus::AlreadyRunning));
    // The refused attempts did not disturb the first one.
    EXPECT_TRUE(FindWindow(kClass));
    {
        // The inner scope stops the polling thread before first.Close() takes away the descriptor
        // it polls.
        ServerThread thread(first);
        EXPECT_EQ(SendMessage(kClass, kBringForwardMessage, 0, 0, 10s).status, SendStatus::Ok);
    }

    // Another class is independent.
    WindowChannel other;
    EXPECT_EQ(other.Listen("ClsOther", Recorder()), ListenStatus::Ok);

    first.Close();
    EXPECT_FALSE(FindWindow(kClass));
    EXPECT_FALSE(fs::exists(dir_ / "ClsVexlo.sock"));
    EXPECT_EQ(second.Listen(kClass, Recorder()), ListenStatus::Ok);
}

TEST_F(WindowChannelTest, SocketLeftByADeadInstanceIsReplaced) {
    // A process that listens and dies without cleaning up.
    ASSERT_EQ(InChild([] {
                  // Leaving by _exit(0) inside the body skips the destructor of dying, which is
                  // what leaves the socket file behind. Returning 1 marks a child that could not
                  // listen at all.
                  WindowChannel dying;
                  if (dying.Listen(kClass, nullptr) != ListenStatus::Ok) return 1;
                  ::_exit(0);
              }),
              0);
    ASSERT_TRUE(fs::is_socket(dir_ / "ClsVexlo.sock"));
    EXPECT_FALSE(FindWindow(kClass));
    EXPECT_EQ(SendMessage(kClass, kBringForwardMessage, 0, 0, 10s).status, SendStatus::NoWindow);

    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass, Recorder(7)), ListenStatus::Ok);
    ServerThread thread(server);
    SendResult result = SendMessage(kClass, kBringForwardMessage, 0, 0, 10s);
    ASSERT_EQ(result.status, SendStatus::Ok);
    EXPECT_EQ(result.reply, 7);
}

TEST_F(WindowChannelTest, AnythingButASocketAtThePathIsLeftAlone) {
    { std::FILE* f = std::fopen((dir_ / "ClsVexlo.sock").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    WindowChannel server;
    EXPECT_EQ(server.Listen(kClass, Recorder()), ListenStatus::SystemError);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "ClsVexlo.sock"));
}

// Sends raw bytes on a fresh connection and reports whether any reply came
// before the server closed (or reset) the connection.
bool RawExchangeGotReply(const std::string& path, const std::vector<unsigned char>& bytes) {
    // SOCK_SEQPACKET keeps message borders, so one send() arrives as one frame of exactly that
    // length and the wrong lengths below are seen as such.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        ADD_FAILURE() << "connect failed";
        // Counts as a reply, so a caller that expects none fails as well; in a child process,
        // whose test failures the parent doesn't see, this is the only sign.
        return true;
    }
    if (bytes.empty()) {
        ::shutdown(fd, SHUT_WR);
    } else {
        // May fail when the server has already hung up; the reply check below decides.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        (void)sent;
    }
    timeval guard {30, 0};  // only keeps a broken server from hanging the run
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    unsigned char buf[64];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ::close(fd);
    // 0 means the server closed the connection and -1 a reset or the 30 second limit; each counts
    // as no reply.
    return n > 0;
}

TEST_F(WindowChannelTest, MalformedFramesAreDroppedWithoutReply) {
    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass, Recorder(5)), ListenStatus::Ok);
    ServerThread thread(server);

    ChannelFrame good;
    good.kind = kFrameRequest;
    good.msg = 0xBEC4;
    unsigned char valid[kChannelFrameSize];
    EncodeFrame(good, valid);
    // Changes one byte of an otherwise valid frame, so a refusal can only be due to that byte.
    // Offset 0 is the start of the magic, 4 the version and 6 the kind, as the layout test below
    // spells out.
    auto validWith = [&](std::size_t at, unsigned char value) {
        std::vector<unsigned char> v(valid, valid + kChannelFrameSize);
        v[at] = value;
        return v;
    };
    std::vector<unsigned char> longer(valid, valid + kChannelFrameSize);
    longer.push_back(0);

    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {0x56}},
        {"one byte short", std::vector<unsigned char>(valid, valid + kChannelFrameSize - 1)},
        {"one byte long", longer},
        {"large", std::vector<unsigned char>(8192, 0xFF)},
        {"wrong magic", validWith(0, 'W')},
        {"wrong version", validWith(4, 2)},
        {"a reply, not a request", validWith(6, kFrameReply)},
        {"unknown kind", validWith(6, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(RawExchangeGotReply(ChannelSocketPath(kClass), c.bytes));
    }
    EXPECT_TRUE(ReceivedSoFar().empty());

    // The well-formed frame itself is answered, and the server still works.
    EXPECT_TRUE(RawExchangeGotReply(ChannelSocketPath(kClass), std::vector<unsigned char>(valid, valid + kChannelFrameSize)));
    SendResult result = SendMessage(kClass, 0xBEC4, 2, 0, 10s);
    EXPECT_EQ(result.status, SendStatus::Ok);
    EXPECT_EQ(result.reply, 5);
    EXPECT_EQ(ReceivedSoFar().size(), 2u);
}

TEST(WindowChannelFrameTest, LayoutIsLittleEndianAndFixed) {
    ChannelFrame frame;
    frame.kind = kFrameRequest;
    frame.msg = 0x0000BEC4;
    // Eight different bytes, so a swapped or misplaced one shows: 0x0102030405060708 must come out
    // as 8, 7 and so on down to 1. Likewise msg 0xBEC4 becomes C4 BE 00 00, and -2 becomes FE
    // followed by seven FF.
    frame.wParam = 0x0102030405060708ull;
    frame.lParam = -2;
    unsigned char bytes[kChannelFrameSize];
    EncodeFrame(frame, bytes);
    const unsigned char expected[kChannelFrameSize] = {
        'V', 'X', 'W', 'M', 1, 0, 1, 0, 0xC4, 0xBE, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1,
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, kChannelFrameSize), 0);

    ChannelFrame back;
    ASSERT_TRUE(DecodeFrame(bytes, sizeof bytes, back));
    EXPECT_EQ(std::tie(back.kind, back.msg, back.wParam, back.lParam),
              std::tie(frame.kind, frame.msg, frame.wParam, frame.lParam));
    EXPECT_FALSE(DecodeFrame(nullptr, kChannelFrameSize, back));
}

TEST_F(WindowChannelTest, SendingWithoutAListenerFailsAtOnce) {
    // NoWindow, not Timeout: nothing is waited for.
    EXPECT_EQ(SendMessage(kClass, 0x0111, 32772, 0, 60s).status, SendStatus::NoWindow);
    EXPECT_FALSE(FindWindow(kClass));

    // An empty name, path separators, a leading dot, a space and an overlong name are refused; the
    // name becomes part of a file path. A listener hears BadClassName, while a sender gets
    // NoWindow at once, as if nobody listened.
    for (const char* bad : {"", "../ClsVexlo", "a/b", ".hidden", "Cls Vexlo",
                            "C1234567890123456789012345678901234567890123456789012345678901234"}) {
        SCOPED_TRACE(bad);
        WindowChannel server;
        EXPECT_EQ(server.Listen(bad, Recorder()), ListenStatus::BadClassName);
        EXPECT_EQ(SendMessage(bad, 1, 0, 0, 60s).status, SendStatus::NoWindow);
    }
}

TEST_F(WindowChannelTest, AListenerThatDoesNotAnswerTimesOut) {
    // The request reaches the kernel's queue although nobody accepts it, so the sender fails while
    // waiting for the reply and not at connecting.
    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass, Recorder()), ListenStatus::Ok);
    // Nobody calls HandlePending.
    EXPECT_EQ(SendMessage(kClass, 1, 0, 0, 50ms).status, SendStatus::Timeout);
    // The request was delivered before the sender gave up; handling it late is
    // harmless, and then nothing else is waiting.
    EXPECT_TRUE(server.HandlePending());
    EXPECT_EQ(ReceivedSoFar().size(), 1u);
    // False means that no request was handled, here because none is left; the refused peer further
    // down gives false too.
    EXPECT_FALSE(server.HandlePending());
}

// Connects and sends nothing yet; Send() sends a request later on the same
// connection and reports whether its reply came.
class QuietClient {
public:
    explicit QuietClient(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~QuietClient() { ::close(fd_); }
    [[nodiscard]] bool Connected() const { return connected_; }
    std::optional<long> Send(unsigned msg) {
        ChannelFrame request;
        request.kind = kFrameRequest;
        request.msg = msg;
        unsigned char bytes[kChannelFrameSize];
        EncodeFrame(request, bytes);
        if (::send(fd_, bytes, sizeof bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof bytes)) return std::nullopt;
        timeval guard {30, 0};  // only keeps a broken server from hanging the run
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        // One byte more than a frame, so an overlong reply is noticed instead of being cut to the
        // right length.
        unsigned char reply[kChannelFrameSize + 1];
        const ssize_t n = ::recv(fd_, reply, sizeof reply, 0);
        ChannelFrame frame;
        // n is checked first: -1 cast to size_t would claim an enormous length. The answer travels
        // back in lParam.
        if (n <= 0 || !DecodeFrame(reply, static_cast<std::size_t>(n), frame)) return std::nullopt;
        return frame.lParam;
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST_F(WindowChannelTest, AQuietConnectionHoldsNobodyUpAndIsServedWhenItSpeaks) {
    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass, Recorder(9)), ListenStatus::Ok);
    ServerThread thread(server);

    // A peer connects and says nothing; another sends its message meanwhile
    // and is answered while the first still waits, its connection open.
    QuietClient quiet(ChannelSocketPath(kClass));
    ASSERT_TRUE(quiet.Connected());
    // A server that waited for the first peer to speak would let this run into its timeout.
    const SendResult other = SendMessage(kClass, 0xBEC4, 2, 0, 10s);
    ASSERT_EQ(other.status, SendStatus::Ok);
    EXPECT_EQ(other.reply, 9);
    // The quiet peer speaks at last and gets its answer too.
    EXPECT_EQ(quiet.Send(kBringForwardMessage), std::optional<long>(9));
    EXPECT_EQ(ReceivedSoFar(), (std::vector<Received>{{0xBEC4, 2, 0}, {kBringForwardMessage, 0, 0}}));
}

TEST_F(WindowChannelTest, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kNobody = 65534;
    fs::permissions(dir_, fs::perms::all);  // let the other user reach the socket
    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass, Recorder()), ListenStatus::Ok);
    // With directory and socket open to everyone, file permissions no longer keep the other user
    // out; the refusal has to come from the channel itself.
    fs::permissions(dir_ / "ClsVexlo.sock", fs::perms::all);

    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: after the user id is given up, the process no longer has the right
        // to change its groups.
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(2);
        // The server must not answer this user's well-formed request ...
        ChannelFrame request;
        request.kind = kFrameRequest;
        request.msg = 0x0111;
        request.wParam = 32772;
        unsigned char bytes[kChannelFrameSize];
        EncodeFrame(request, bytes);
        const bool answered =
            RawExchangeGotReply(ChannelSocketPath(kClass), std::vector<unsigned char>(bytes, bytes + sizeof bytes));
        // ... and a sender of this user does not trust a listener of another.
        const bool sendRefused = SendMessage(kClass, 0x0111, 32772, 0, 60s).status == SendStatus::Refused;
        ::_exit((answered ? 4 : 0) | (sendRefused ? 0 : 8));
    }
    int status = 0;
    // The parent serves its own channel here in steps of at most 100 ms and checks between them
    // whether the child has ended. HandlePending() must return false each time, as no request of
    // this peer may be handled.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        pollfd p {server.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            EXPECT_FALSE(server.HandlePending());
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    // 2 means the user could not be switched, 4 that the server answered, 8 that SendMessage() was
    // not refused; 12 is both of the last two.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReceivedSoFar().empty());
}

class ChannelDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexlo-xdg-XXXXXX";
        runtime_ = mkdtemp(pattern);
        ::unsetenv("VEXLO_CHANNEL_DIR");
        // Copied into a string, since the setenv() that follows may invalidate the pointer from
        // getenv().
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (oldRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(runtime_);
    }
    fs::path runtime_;
    std::optional<std::string> oldRuntime_;
};

TEST_F(ChannelDirectoryTest, SocketsLiveInAPrivateFolderOfTheRuntimeDirectory) {
    const fs::path expected = runtime_ / "vexlo";
    // The call also creates the folder, which the checks after it depend on.
    EXPECT_EQ(ChannelDirectory(), expected.string());
    struct stat st {};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ChannelSocketPath(kClass), (expected / "ClsVexlo.sock").string());

    WindowChannel server;
    ASSERT_EQ(server.Listen(kClass, nullptr), ListenStatus::Ok);
    ASSERT_EQ(::lstat((expected / "ClsVexlo.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(ChannelDirectoryTest, AFolderLeftReadableByAnOlderVersionIsMadePrivate) {
    // An older version let the tray icon create the folder with the default
    // mode; the channel then refused it and the program ran without it.
    const fs::path folder = runtime_ / "vexlo";
    const mode_t old = ::umask(022);
    fs::create_directory(folder);
    ::umask(old);
    // Adds up to 0755: others may read but not write. That is repaired to 0700, whereas the 0775
    // folder in the next test, which its group can write to, is refused.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(ChannelDirectory(), folder.string());
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WindowChannel server;
    EXPECT_EQ(server.Listen(kClass, nullptr), ListenStatus::Ok);
}

TEST_F(ChannelDirectoryTest, AFolderOthersCouldUseIsRefused) {
    const fs::path folder = runtime_ / "vexlo";
    const struct {
        const char* what;
        void (*prepare)(const fs::path&);
    } cases[] = {
        {"open to the group and others",
         [](const fs::path& p) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                    fs::perms::others_exec);
         }},
        {"a symbolic link", [](const fs::path& p) { fs::create_directory_symlink("/tmp", p); }},
        {"a plain file", [](const fs::path& p) { std::FILE* f = std::fopen(p.c_str(), "w"); if (f) std::fclose(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left; for the symbolic link this removes the link and not
        // /tmp.
        fs::remove_all(folder);
        c.prepare(folder);
        // An unusable folder shows as an empty path from ChannelDirectory(), as NoDirectory from
        // Listen() with the folder named in Error(), and as NoWindow for a sender.
        EXPECT_EQ(ChannelDirectory(), "");
        WindowChannel server;
        EXPECT_EQ(server.Listen(kClass, nullptr), ListenStatus::NoDirectory);
        EXPECT_NE(server.Error().find(folder.string()), std::string::npos) << server.Error();
        EXPECT_EQ(SendMessage(kClass, 1, 0, 0, 60s).status, SendStatus::NoWindow);
    }
}

}  // namespace
}  // namespace vexlo::platform
