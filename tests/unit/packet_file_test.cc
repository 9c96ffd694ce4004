// Tests of packet files: reserved names, temporaries, completion and stale leftovers.
#include "varnek/reply/packet_file.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "common/host/clock.h"
#include "varnek/reply/packet.h"
#include "varnek/reply/reply_message.h"
#include "varnek/reply/unique_name.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// The number of a process that has ended.
int64_t ended_process() {
  pid_t child = fork();
  // The child leaves by _exit, which runs no exit handlers and flushes no copied buffers of the
  // test program.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child still occupies its process number and would look alive
  // to a check by number.
  waitpid(child, &status, 0);
  return child;
}

class PacketFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    fs::create_directories(dir_ / "pkt");
    // The path ends in a backslash, as in a DOS setting, while pkt() looks in the host directory;
    // the tests therefore also rely on the path being converted.
    run_.settings.pktpath = (dir_ / "pkt").string() + "\\";
  }
  fs::path pkt(const std::string& name) const { return dir_ / "pkt" / name; }

  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
};

}  // namespace

TEST(PacketFileNames, OwnersOfTemporariesAndReservations) {
  // An owner of 0 means that the name is not one of this task's. Tasks 1 and 12 are tried both
  // ways round, so the number must match as a whole and not as a prefix.
  struct Case {
    std::string text;
    bool reservation;  // a link target rather than a file name
    int32_t task;
    int64_t owner;
  } cases[] = {
      {packet_temp_name("01234567", 1, 4242), false, 1, 4242},
      {packet_temp_name("01234567", 1, 4242), false, 12, 0},
      {packet_temp_name("01234567", -3, 77), false, -3, 77},
      {packet_temp_name("01234567", 12, 77), false, 1, 0},
      {"01234567.pkt", false, 1, 0},
      {"01234567.1..tmp", false, 1, 0},
      {"0123.1.99.tmp", false, 1, 0},
      {"01234567.1.9x.tmp", false, 1, 0},
      {packet_reservation_target(2, 99), true, 2, 99},
      {packet_reservation_target(2, 99), true, 3, 0},
      {"../etc/passwd", true, 1, 0},
      {"varnek.reserved.1.", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t owner = c.reservation ? packet_reservation_owner(c.text, c.task)
                                  : packet_temp_owner(c.text, c.task);
    EXPECT_EQ(owner, c.owner);
  }
}

TEST_F(PacketFileTest, NamesHeldByAnyEntryAreSkippedAndTheFinishedPacketTakesItsName) {
  // The names the first draws give in this second and the next: each is
  // held by another kind of entry.
  int64_t now = epoch_seconds();
  std::vector<std::string> held;
  // The clock may move on between this loop and start_packet, so the names of the next second are
  // held as well.
  for (int64_t second = now; second <= now + 1; ++second) {
    // The count starts at 0 for each second, as in a fresh run, and each draw advances it; three
    // draws thus give the names that successive attempts would try.
    int32_t drawn = 0;
    for (int draw = 0; draw < 3; ++draw) held.push_back(unique_name_at(1, second, drawn) + ".pkt");
  }
  scratch_.write("victim.txt", "VICTIM");
  for (std::size_t i = 0; i < held.size(); ++i) {
    switch (i % 3) {
      case 0: fs::create_symlink(dir_ / "victim.txt", pkt(held[i])); break;
      // A link to nothing looks absent to a check that follows links, yet it holds the name all
      // the same.
      case 1: fs::create_symlink(dir_ / "nothing", pkt(held[i])); break;
      default: fs::create_directory(pkt(held[i])); break;
    }
  }
  PacketFile packet;
  std::string path;
  ASSERT_TRUE(start_packet(run_, packet, path));
  std::string name = run_.packet.unique_name + ".pkt";
  EXPECT_EQ(path, run_.settings.pktpath + name);
  EXPECT_EQ(std::count(held.begin(), held.end(), name), 0);
  // Until it is complete the name holds no file a mailer could send.
  EXPECT_TRUE(fs::is_symlink(pkt(name)));
  EXPECT_FALSE(fs::exists(pkt(name)));
  ASSERT_TRUE(packet.out.write_raw("BYTES"));
  ASSERT_TRUE(finish_packet(packet));
  // symlink_status does not follow links, so this shows that the name itself is now a file and no
  // longer the reservation.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pkt(name))));
  EXPECT_EQ(read_bytes(pkt(name)), "BYTES");
  EXPECT_EQ(read_bytes(dir_ / "victim.txt"), "VICTIM");
  EXPECT_EQ(names_in(dir_ / "pkt").size(), held.size() + 1);  // no temporary left
}

TEST_F(PacketFileTest, AHeldTemporaryNameIsPassedOverToo) {
  // A link planted at the temporary of the first name: that name is given
  // up and nothing is written through the link.
  int32_t drawn = 0;
  std::string first = unique_name_at(1, epoch_seconds(), drawn);
  scratch_.write("victim.txt", "VICTIM");
  // The temporary's name contains this process's own number, so the name that start_packet will
  // try first is known beforehand.
  fs::create_symlink(dir_ / "victim.txt", pkt(packet_temp_name(first, 1, getpid())));
  PacketFile packet;
  std::string path;
  ASSERT_TRUE(start_packet(run_, packet, path));
  ASSERT_NE(run_.packet.unique_name, first);
  // The final name had been reserved before its temporary failed, so that link must be gone too;
  // symlink_status would show it even without a target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(pkt(first + ".pkt"))));
  ASSERT_TRUE(packet.out.write_raw("BYTES"));
  ASSERT_TRUE(finish_packet(packet));
  EXPECT_EQ(read_bytes(dir_ / "victim.txt"), "VICTIM");
}

TEST_F(PacketFileTest, AReservationThatIsNoLongerOursIsNeverReplaced) {
  PacketFile packet;
  std::string path;
  ASSERT_TRUE(start_packet(run_, packet, path));
  fs::path final_name = pkt(run_.packet.unique_name + ".pkt");
  fs::remove(final_name);
  // Another file takes the name between start and finish. Finishing must notice that its
  // reservation is gone instead of renaming over the file.
  scratch_.write("pkt/" + final_name.filename().string(), "SOMEONE ELSE");
  ASSERT_TRUE(packet.out.write_raw("BYTES"));
  EXPECT_FALSE(finish_packet(packet));
  EXPECT_EQ(read_bytes(final_name), "SOMEONE ELSE");
  // The failed finish also removes its own temporary, so the other file is alone in the directory.
  EXPECT_EQ(names_in(dir_ / "pkt"), std::vector<std::string>{final_name.filename().string()});
}

TEST_F(PacketFileTest, DiscardLeavesNothingUnderTheName) {
  PacketFile packet;
  std::string path;
  ASSERT_TRUE(start_packet(run_, packet, path));
  ASSERT_TRUE(packet.out.write_raw("HALF"));
  // A started packet has two entries, the temporary and the reserving link, and discarding must
  // take away both.
  discard_packet(packet);
  EXPECT_TRUE(names_in(dir_ / "pkt").empty());
  EXPECT_FALSE(packet.in_progress());
}

TEST_F(PacketFileTest, StaleFilesOfDeadRunsOfTheTaskAreRemoved) {
  const int64_t dead = ended_process();
  // The parent runs for as long as the test does, which makes it a live owner other than this
  // process.
  const int64_t alive = getppid();
  run_.task = 3;
  // An entry goes only when it names task 3 and its owner is dead. Finished packets, links with
  // other targets and names of other forms stay, whatever their age.
  struct Entry {
    std::string name;
    std::string link_target;  // empty: a file
    bool stays;
  } entries[] = {
      {packet_temp_name("20000001", 3, dead), "", false},
      {packet_temp_name("20000002", 3, alive), "", true},
      {packet_temp_name("20000003", 4, dead), "", true},
      {"20000004.pkt", packet_reservation_target(3, dead), false},
      {"20000005.pkt", packet_reservation_target(3, alive), true},
      {"20000006.pkt", packet_reservation_target(5, dead), true},
      {"20000007.pkt", "", true},
      {"20000008.pkt", "elsewhere", true},
      {"README.TXT", "", true},
  };
  for (const Entry& e : entries) {
    if (e.link_target.empty()) {
      scratch_.write("pkt/" + e.name, "x");
    } else {
      fs::create_symlink(e.link_target, pkt(e.name));
    }
  }
  remove_stale_packet_files(run_);
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    // Reservations point to nothing, so a check that follows the link would report those that stay
    // as missing.
    EXPECT_EQ(fs::exists(fs::symlink_status(pkt(e.name))), e.stays);
  }
}

// The reply message goes through the packet's own descriptor: a file put
// under the packet's name meanwhile receives nothing and is not replaced.
TEST_F(PacketFileTest, AFileSwappedInUnderTheReplyNameGetsNothing) {
  scratch_.write("head.txt", "KOPF\r\n");
  scratch_.write("foot.txt", "ENDE\r\n");
  run_.settings.vnfooter = (dir_ / "foot.txt").string();
  run_.settings.passwordfile = "NEIN";
  run_.session.aka = "2:240/5";
  testing::internal::CaptureStdout();
  new_packet_path(run_);
  write_reply_packet(run_, (dir_ / "head.txt").string(), true);
  fs::path final_name = pkt(run_.packet.unique_name + ".pkt");
  fs::remove(final_name);
  scratch_.write("pkt/" + final_name.filename().string(), "SWAPPED");
  EXPECT_TRUE(append_to_reply(run_, "ZEILE\n"));
  EXPECT_EXIT(write_footer(run_), ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_bytes(final_name), "SWAPPED");
}
