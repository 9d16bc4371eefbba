// Drive kinds from what DOS reports, and the diskette test that follows
// aliases to the real drive.
#include <gtest/gtest.h>

#include "pc/drives.h"
#include "support/machine_fixture.h"
#include "swapexec/swap_space.h"

namespace {

struct KindCase {
  const char* what;
  uint8_t own, dpbDrive, fats, fatSize;
  uint16_t highestCluster;
  uint8_t media;
  uint8_t kind;
};

class ClassifyDriveTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyDriveTest, GivesTheKindOfTheFirstMatchingRow) {
  const KindCase& c = GetParam();
  EXPECT_EQ(ClassifyDrive(c.own, c.dpbDrive, c.fats, c.fatSize, c.highestCluster, c.media), c.kind) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassifyDriveTest,
    ::testing::Values(KindCase{"another drive's block", 3, 2, 2, 9, 2848, 0xF0, kDriveAlias},
                      KindCase{"alias wins over one FAT", 3, 0, 1, 9, 355, 0xFD, kDriveAlias},
                      KindCase{"one FAT is a RAM disk", 3, 3, 1, 2, 500, 0xF8, kDriveRam},
                      KindCase{"fixed disk", 2, 2, 2, 200, 65524, 0xF8, kDriveFixed},
                      KindCase{"FD with a FAT of 3 sectors", 1, 1, 2, 3, 355, 0xFD, kDriveOtherFd},
                      KindCase{"FD with a FAT of 2 sectors is a 360 KB diskette", 0, 0, 2, 2, 355, 0xFD, kDrive360},
                      KindCase{"F9 with 714 clusters", 0, 0, 2, 3, 714, 0xF9, kDrive720},
                      KindCase{"F9 with 1423 clusters", 0, 0, 2, 5, 1423, 0xF9, kDrive720},
                      KindCase{"F9 with 2372 clusters", 0, 0, 2, 7, 2372, 0xF9, kDrive12M},
                      KindCase{"FF with an odd cluster count", 0, 0, 2, 1, 999, 0xFF, kDriveOtherDiskette},
                      KindCase{"F0 with 2848 clusters", 0, 0, 2, 9, 2848, 0xF0, kDrive144},
                      KindCase{"F0 with another count", 0, 0, 2, 9, 2847, 0xF0, kDriveOther},
                      KindCase{"an unknown media byte", 4, 4, 2, 9, 2848, 0xF4, kDriveOther},
                      KindCase{"FD, FAT of 2, with 2848 clusters", 0, 0, 2, 2, 2848, 0xFD, kDriveOtherDiskette}));

class DriveKindTest : public MachineFixture {};

TEST_F(DriveKindTest, TheMachinesDrivesAndLettersThatAreNone) {
  char real = 0;
  EXPECT_EQ(DriveKind(cx.machine, 'C', real), kDriveFixed);
  EXPECT_EQ(DriveKind(cx.machine, 'c', real), kDriveFixed);
  EXPECT_EQ(DriveKind(cx.machine, 'A', real), kDrive144);
  EXPECT_EQ(DriveKind(cx.machine, 'B', real), kDriveNone);
  EXPECT_EQ(DriveKind(cx.machine, 'Z', real), kDriveNone);
  EXPECT_EQ(DriveKind(cx.machine, '1', real), kDriveNone);
  EXPECT_EQ(DriveKind(cx.machine, '\\', real), kDriveNone);
  EXPECT_TRUE(IsFloppyDrive(cx.machine, 'a'));
  EXPECT_FALSE(IsFloppyDrive(cx.machine, 'C'));
  EXPECT_FALSE(IsFloppyDrive(cx.machine, 'Q'));
}

TEST_F(DriveKindTest, AnAliasIsJudgedAsTheDriveItStandsFor) {
  // D: has fixed-disk fields but A:'s parameter block: it is a diskette.
  pc::DriveSetup d = pc::FixedDiskDrive(0, "");
  Machine().drives.SetDrive('D', d);
  // E: looks like a diskette of its own but is C: under another letter.
  pc::DriveSetup e = pc::Diskette144Drive(2);
  Machine().drives.SetDrive('E', e);
  char real = 0;
  EXPECT_EQ(DriveKind(cx.machine, 'D', real), kDriveAlias);
  EXPECT_EQ(real, 'A');
  EXPECT_EQ(DriveKind(cx.machine, 'E', real), kDriveAlias);
  EXPECT_EQ(real, 'C');
  EXPECT_TRUE(IsFloppyDrive(cx.machine, 'D'));
  EXPECT_FALSE(IsFloppyDrive(cx.machine, 'E'));
  // A chain of aliases is followed to its end.
  Machine().drives.SetDrive('F', pc::FixedDiskDrive(3, ""));  // F: -> D: -> A:
  EXPECT_TRUE(IsFloppyDrive(cx.machine, 'F'));
}

TEST_F(DriveKindTest, AnAliasLoopEndsWithoutADiskette) {
  Machine().drives.SetDrive('G', pc::FixedDiskDrive(7, ""));  // G: says H:
  Machine().drives.SetDrive('H', pc::FixedDiskDrive(6, ""));  // H: says G:
  EXPECT_FALSE(IsFloppyDrive(cx.machine, 'G'));
}

TEST_F(DriveKindTest, FreeSpaceComesFromTheHostOrTheDrivesOwnFigure) {
  EXPECT_GT(Machine().drives.DiskFree(3), 0);  // C: is a host directory
  EXPECT_EQ(Machine().drives.DiskFree(1), 2847 * 512);
  EXPECT_EQ(Machine().drives.DiskFree(2), -1);
  EXPECT_EQ(Machine().drives.DiskFree(27), -1);
  pc::DriveSetup c = pc::FixedDiskDrive(2, ".");
  c.freeBytes = 12345;
  Machine().drives.SetDrive('C', c);
  EXPECT_EQ(Machine().drives.DiskFree(3), 12345);
  // Drive 0 is the current drive, C:. Compared on a figure of its own: the
  // host's free space may change between two readings.
  EXPECT_EQ(Machine().drives.DiskFree(0), 12345);
}

}  // namespace
