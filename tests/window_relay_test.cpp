// The window relay's messages and channel: what goes over, what is refused, who is trusted.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "window/relay_channel.h"
#include "window/relay_outbox.h"
#include "window/relay_protocol.h"

namespace zib::window {
namespace {

using Result = RelayReader::Result;

std::string header(uint32_t length, uint8_t type) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(length >> (8 * i));
  return s + static_cast<char>(type);
}

TEST(Relay, VideoRoundTrip) {
  Video text;
  text.text.fill(0x1F41);
  text.text[1999] = 0x8FDB;
  text.cursor_x = 80;
  text.cursor_y = 25;
  text.cursor_visible = false;
  RasterExtras extras;
  extras.mouse_shown = true;
  extras.mouse_column = 7;
  extras.mouse_row = 3;
  extras.cursor_start = 6;
  extras.cursor_end = 7;
  Video frame;
  frame.mode = 0x13;
  for (size_t i = 0; i < frame.frame.size(); ++i) frame.frame[i] = static_cast<uint8_t>(i * 13);
  for (size_t i = 0; i < frame.dac.size(); ++i) frame.dac[i] = static_cast<uint8_t>(i % 64);

  std::string bytes;
  encode_video(text, extras, bytes);
  encode_video(frame, extras, bytes);
  // Byte by byte: a message comes out only once it is whole.
  RelayReader reader(RelayReader::From::child);
  RelayMessage m;
  RelayVideo got;
  int whole = 0;
  for (char c : bytes) {
    reader.append(std::string_view(&c, 1));
    const Result r = reader.next(m, got);
    ASSERT_NE(r, Result::refused);
    if (r != Result::message) continue;
    ++whole;
    if (whole == 1) {
      EXPECT_EQ(got.video.mode, 3);
      EXPECT_EQ(got.video.text, text.text);
      EXPECT_EQ(got.video.cursor_x, 80);
      EXPECT_FALSE(got.video.cursor_visible);
      EXPECT_TRUE(got.extras.mouse_shown);
      EXPECT_EQ(got.extras.mouse_column, 7);
      EXPECT_EQ(got.extras.cursor_start, 6);
      EXPECT_EQ(got.extras.mouse_cursor_mask, 0x7700);
    }
  }
  EXPECT_EQ(whole, 2);
  EXPECT_EQ(got.video.mode, 0x13);
  EXPECT_EQ(got.video.frame, frame.frame);
  EXPECT_EQ(got.video.dac, frame.dac);
  EXPECT_FALSE(reader.truncated());
}

TEST(Relay, InputRoundTrip) {
  std::string bytes;
  encode_key({0, 72}, bytes);
  encode_mouse({80, 25, 5}, bytes);
  encode_quit(bytes);
  RelayReader reader(RelayReader::From::parent);
  reader.append(bytes);
  RelayMessage m;
  RelayVideo unused;
  ASSERT_EQ(reader.next(m, unused), Result::message);
  EXPECT_EQ(m.type, RelayType::key);
  EXPECT_EQ(m.key.scan, 72);
  ASSERT_EQ(reader.next(m, unused), Result::message);
  EXPECT_EQ(m.type, RelayType::mouse);
  EXPECT_EQ(m.mouse.column, 80);
  EXPECT_EQ(m.mouse.buttons, 5u);
  ASSERT_EQ(reader.next(m, unused), Result::message);
  EXPECT_EQ(m.type, RelayType::quit);
  EXPECT_EQ(reader.next(m, unused), Result::more);
}

// The child's last word: how many keys it received and the ones it left, in order.
TEST(Relay, KeysLeftRoundTrip) {
  std::string bytes;
  encode_keys_left(70000, {{' ', 57}, {0, 77}}, bytes);
  encode_keys_left(0, {}, bytes);
  RelayReader reader(RelayReader::From::child);
  reader.append(bytes);
  RelayMessage m;
  RelayVideo unused;
  ASSERT_EQ(reader.next(m, unused), Result::message);
  EXPECT_EQ(m.type, RelayType::keys_left);
  EXPECT_EQ(m.keys_received, 70000u);
  ASSERT_EQ(m.keys.size(), 2u);
  EXPECT_EQ(m.keys[0].character, ' ');
  EXPECT_EQ(m.keys[1].scan, 77);
  ASSERT_EQ(reader.next(m, unused), Result::message);
  EXPECT_EQ(m.keys_received, 0u);
  EXPECT_TRUE(m.keys.empty());
}

// Everything that breaks the channel: refused at once, and for good.
TEST(Relay, Refusals) {
  std::string good_text;
  encode_video(Video{}, RasterExtras{}, good_text);
  auto patched = [&](size_t at, uint8_t value) {
    std::string s = good_text;
    s[at] = static_cast<char>(value);
    return s;
  };
  std::string bad_dac;
  Video frame;
  frame.mode = 0x13;
  encode_video(frame, RasterExtras{}, bad_dac);
  bad_dac[bad_dac.size() - 1] = 64;
  const struct {
    const char* name;
    RelayReader::From from;
    std::string bytes;
  } cases[] = {
      {"video to the child", RelayReader::From::parent, good_text},
      {"key to the parent", RelayReader::From::child, header(3, 16) + "ab"},
      {"unknown type", RelayReader::From::parent, header(1, 99)},
      {"zero length", RelayReader::From::parent, header(0, 16)},
      {"huge length", RelayReader::From::child, header(0x7FFFFFFF, 1).substr(0, 4)},
      {"key of the wrong length", RelayReader::From::parent, header(4, 16) + "abc"},
      {"video of a length between", RelayReader::From::child, header(100, 1)},
      {"mouse off the screen", RelayReader::From::parent,
       header(4, 17) + std::string("\x51\x01\x00", 3)},
      {"mouse column 0", RelayReader::From::parent, header(4, 17) + std::string("\x00\x01\x00", 3)},
      {"mouse buttons past 7", RelayReader::From::parent,
       header(4, 17) + std::string("\x01\x01\x08", 3)},
      {"text with mode 13h", RelayReader::From::child, patched(5, 0x13)},
      {"cursor column 81", RelayReader::From::child, patched(6, 81)},
      {"cursor shown 2", RelayReader::From::child, patched(8, 2)},
      {"mouse row 26", RelayReader::From::child, patched(13, 26)},
      {"DAC value past 63", RelayReader::From::child, bad_dac},
      {"keys left to the child", RelayReader::From::parent, header(5, 2) + std::string(4, '\0')},
      {"a bell to the child", RelayReader::From::parent, header(1, 3)},
      {"a bell with a payload", RelayReader::From::child, header(2, 3) + "x"},
      {"keys left, half a key", RelayReader::From::child, header(6, 2) + std::string(5, '\0')},
      {"keys left past a buffer", RelayReader::From::child, header(37, 2) + std::string(36, 'a')},
  };
  for (const auto& c : cases) {
    RelayReader reader(c.from);
    RelayMessage m;
    RelayVideo v;
    reader.append(c.bytes);
    EXPECT_EQ(reader.next(m, v), Result::refused) << c.name;
    std::string key;
    encode_key({'a', 30}, key);
    reader.append(key);
    EXPECT_EQ(reader.next(m, v), Result::refused) << c.name << ": refused for good";
  }
  // Cut off: more until the end, where it counts as truncated.
  RelayReader reader(RelayReader::From::child);
  reader.append(good_text.substr(0, good_text.size() - 1));
  RelayMessage m;
  RelayVideo v;
  EXPECT_EQ(reader.next(m, v), Result::more);
  EXPECT_TRUE(reader.truncated());
}

// The channel is trusted only when it is a stream socket made by our own parent.
TEST(Relay, TrustOnlyTheParentsChannel) {
  auto child_says = [](auto setup) {
    const pid_t pid = fork();
    if (pid == 0) {
      setup();
      std::_Exit(trusted_parent_channel() >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string fd = std::to_string(pair[1]);
  EXPECT_TRUE(child_says([&] { setenv(kRelayVariable, fd.c_str(), 1); }));
  for (const char* value : {"", "1", "2", "x", "-5", "99999999999", "7 "})
    EXPECT_FALSE(child_says([&] { setenv(kRelayVariable, value, 1); })) << value;
  // A pipe is no channel; nor is a pair the child made itself (its peer is not its parent).
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::string pipe_fd = std::to_string(p[0]);
  EXPECT_FALSE(child_says([&] { setenv(kRelayVariable, pipe_fd.c_str(), 1); }));
  EXPECT_FALSE(child_says([&] {
    int own[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, own);
    setenv(kRelayVariable, std::to_string(own[1]).c_str(), 1);
  }));
  for (int f : {pair[0], pair[1], p[0], p[1]}) close(f);
}

// A socket pair whose window end holds little, and what the child end has been sent.
struct Channel {
  int window = -1, child = -1;
  Channel() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    window = fds[0];
    child = fds[1];
    const int size = 4096;
    setsockopt(window, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(child, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  ~Channel() {
    close(window);
    if (child >= 0) close(child);
  }
  // Every message waiting for the child, read without blocking.
  std::vector<RelayMessage> read_all() {
    RelayReader reader(RelayReader::From::parent);
    char buffer[4096];
    ssize_t n;
    while ((n = recv(child, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      reader.append(std::string_view(buffer, static_cast<size_t>(n)));
    std::vector<RelayMessage> got;
    RelayMessage m;
    RelayVideo unused;
    while (reader.next(m, unused) == Result::message) got.push_back(m);
    EXPECT_FALSE(reader.refused());
    return got;
  }
};

MouseReport at(int column, unsigned buttons = 0) {
  MouseReport r;
  r.column = column;
  r.row = 5;
  r.buttons = buttons;
  return r;
}

// A child that reads nothing: the window's sends never wait, moves wait as the latest one,
// clicks and key strokes as the BIOS would keep them, and the wait is a stall after kStallUs.
TEST(RelayOutbox, NeverBlocksOnAChildThatReadsNothing) {
  Channel channel;
  RelayOutbox outbox;
  int64_t now = 1000;
  // Moves until the socket is full; then a thousand more, a click among them, and keys.
  int sent = 0;
  while (outbox.flush(channel.window, now) == RelayOutbox::Sent::all)
    outbox.mouse(at(++sent % 80 + 1));
  EXPECT_EQ(outbox.stall_deadline(), now + RelayOutbox::kStallUs);
  for (int i = 0; i < 1000; ++i) {
    outbox.mouse(at(i % 80 + 1));
    ASSERT_EQ(outbox.flush(channel.window, now + i), RelayOutbox::Sent::waiting);
  }
  outbox.mouse(at(10, 1));
  outbox.mouse(at(11, 1));
  outbox.mouse(at(11, 0));
  outbox.mouse(at(12, 0));
  for (int i = 0; i < 40; ++i) outbox.key(KeyStroke{static_cast<uint8_t>('a' + i % 26), 0});
  EXPECT_EQ(outbox.stall_deadline(), now + RelayOutbox::kStallUs);  // nothing taken meanwhile

  // The child reads: what was queued follows what the socket held, in order, coalesced, and
  // the stall's clock starts again with each read.
  std::vector<RelayMessage> got = channel.read_all();
  outbox.flush(channel.window, now + 2000);
  EXPECT_EQ(outbox.stall_deadline(), now + 2000 + RelayOutbox::kStallUs);
  for (int round = 0; round < 100 && outbox.waiting(); ++round) {
    for (RelayMessage& m : channel.read_all()) got.push_back(m);
    outbox.flush(channel.window, now);
  }
  for (RelayMessage& m : channel.read_all()) got.push_back(m);
  EXPECT_FALSE(outbox.waiting());
  EXPECT_FALSE(outbox.watch(channel.window, now));  // all read: nothing waits, no stall
  EXPECT_EQ(outbox.stall_deadline(), -1);
  ASSERT_EQ(got.size(), static_cast<size_t>(sent) + 18);
  std::vector<std::string> tail;
  for (size_t i = got.size() - 18; i < got.size(); ++i) {
    const RelayMessage& m = got[i];
    tail.push_back(m.type == RelayType::key
                       ? std::string(1, static_cast<char>(m.key.character))
                       : std::to_string(m.mouse.column) + "/" + std::to_string(m.mouse.buttons));
  }
  // After what the socket held: the 1,000 moves as one report at the last place (column
  // 999 % 80 + 1), the press moved on to 11, the release moved on to 12; 15 keys of 40.
  EXPECT_EQ(tail, (std::vector<std::string>{"40/0", "11/1", "12/0", "a", "b", "c", "d", "e", "f",
                                            "g", "h", "i", "j", "k", "l", "m", "n", "o"}));
}

// Input that fits the socket but stays unread is a stall too, until the child reads it.
TEST(RelayOutbox, UnreadInputStallsUntilRead) {
  Channel channel;
  RelayOutbox outbox;
  EXPECT_FALSE(outbox.watch(channel.window, 0));
  outbox.key(KeyStroke{'k', 0});
  EXPECT_EQ(outbox.flush(channel.window, 500), RelayOutbox::Sent::all);
  EXPECT_TRUE(outbox.watch(channel.window, 900));
  EXPECT_EQ(outbox.stall_deadline(), 500 + RelayOutbox::kStallUs);
  ASSERT_EQ(channel.read_all().size(), 1u);
  EXPECT_FALSE(outbox.watch(channel.window, 1000));
  EXPECT_EQ(outbox.stall_deadline(), -1);
}

// Quit goes next, after the message already begun on the socket, and a peer gone is said.
TEST(RelayOutbox, QuitGoesNextAndAGonePeerIsSaid) {
  Channel channel;
  RelayOutbox outbox;
  while (outbox.flush(channel.window, 0) == RelayOutbox::Sent::all) outbox.key(KeyStroke{'x', 0});
  outbox.key(KeyStroke{'y', 0});
  outbox.quit();
  std::vector<RelayMessage> got;
  while (outbox.waiting()) {
    for (RelayMessage& m : channel.read_all()) got.push_back(m);
    outbox.flush(channel.window, 0);
  }
  for (RelayMessage& m : channel.read_all()) got.push_back(m);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.back().type, RelayType::quit);
  EXPECT_EQ(got[got.size() - 2].key.character, 'x');  // the last one begun went whole

  close(channel.child);
  channel.child = -1;
  outbox.key(KeyStroke{'z', 0});
  EXPECT_EQ(outbox.flush(channel.window, 0), RelayOutbox::Sent::gone);
}

}  // namespace
}  // namespace zib::window
