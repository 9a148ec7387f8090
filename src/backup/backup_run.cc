#include "backup/backup_run.h"

#include "backup/interpreter_call.h"
#include "backup/rotation.h"
#include "backup/run_warnings.h"
#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/moment.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "failure/diagnostics.h"
#include "failure/run_error.h"
#include "stamps/complete_copies.h"
#include "stamps/last_run.h"
#include "state/state_file.h"

namespace {

void ReplaceCodeMarks(std::string* command, char code) {
  for (char& byte : *command) {
    if (byte == '@') byte = code;
  }
}

// The stamp after the command may wait longer for the lock than the run's start: the copy is
// made, and only its record is left to write.
constexpr int kStampLockWaitMs = 30000;

// The last-run stamp of this run, one record image from the clock to the file.
Record StampLastRun() {
  SetDayNumberField(DateToDayNumber(TodayDateText()));
  SetNumberField(Field::kB, ClockToMinutes(NowClockText()));
  WriteRecord(kLastRunRecord);
  return BufferedRecord();
}

// Another run's command may still be writing the code's target, even where that run is gone:
// this run then leaves both alone.
void HoldCode(const Turn& turn) {
  if (TryLockCode(turn.code - '0')) return;
  RunError(kPermissionDenied, std::string(kStateFileName) + ": code " + turn.code +
                                  " is in use by another run's command; position " +
                                  std::to_string(turn.position) + " is passed over");
}

// The code's record before this run cleared it, and as it stood after.
struct Claim {
  RecordImage earlier;
  RecordImage cleared;
};

// The code's target is about to change, so until the command has ended well its record claims
// no copy; the claim is on the disk before the command starts, or the command does not start.
// Under the lock that took the code's position, so that no other run takes the code between.
Claim ClaimCode(const Turn& turn, int32_t record) {
  HoldCode(turn);
  Claim claim;
  claim.earlier = ReadRecordImage(record);
  SetNeverUsedFields();
  WriteRecord(record);
  SyncStateFile(record, claim.earlier);
  claim.cleared = ReadRecordImage(record);
  return claim;
}

// Whether the record still stands as ClaimCode left it, in a file no shorter: a command that
// emptied or overwrote the file has replaced it as surely as one that renamed it.
bool StillCleared(int32_t record, const Claim& claim) {
  RecordImage now = ReadRecordImage(record);
  return SameRecord(now.record, claim.cleared.record) &&
         now.file_length >= claim.cleared.file_length;
}

[[noreturn]] void CopyNotRecorded(int number, const std::string& why, char code) {
  RunError(number, std::string(kStateFileName) + ": " + why + "; the copy with code " + code +
                       " was made but could not be recorded");
}

// The state file stays open while the command runs, so that the stamp goes to the file whose
// record was cleared, and to nothing else that has its name by then.
void PutCodeRecord(int32_t record, const Claim& claim, const Record& stamp, char code) {
  // A copy on the state file's own disk is there before its record says it is complete.
  platform::Outcome synced = SyncStateFileSystem();
  if (synced.error != 0) {
    CopyNotRecorded(synced.error, "the disk did not take what was written: " + synced.reason, code);
  }
  if (!TryLockStateFile(kStampLockWaitMs)) {
    CopyNotRecorded(kPermissionDenied, "another program holds its lock", code);
  }
  if (!StateFileIsStillNamed() || !StillCleared(record, claim)) {
    CopyNotRecorded(kFileNotFound, "removed, renamed or replaced while the command ran", code);
  }
  SetBufferedRecord(stamp);
  WriteRecord(record);
  // The run ends here: its end lets the lock go and closes the file.
}

// The claim of a run whose command has not started yet: where the run fails before it starts,
// the target holds what it held, and the record goes back.
struct UnstartedClaim {
  bool pending = false;
  int32_t record = 0;
  Claim claim;
};

UnstartedClaim g_unstarted;

// A run asked to end while its command ran records no copy, however the command ended.
std::string WhyNoCopy(const platform::CommandEnd& end) {
  std::string status = "exit status " + std::to_string(end.exit_status);
  if (end.passed_on == 0) return "the command ended with " + status;
  return "the run got signal " + std::to_string(end.passed_on) +
         " and passed it to the command, which ended with " + status;
}

// The run's status where its command did not end well: the signal it passed on, as a shell
// gives it, else the command's own.
int EndStatus(const platform::CommandEnd& end) {
  return end.passed_on != 0 ? 128 + end.passed_on : end.exit_status;
}

void Echo(const std::string& command) {
  Write("Command is ");
  Write("\"");
  Write(command);
  WriteLine("\"");
}

// What a run shows of a command that names no target: the last run, the command, which must
// fit, and that it makes no copy.
void ShowCommandWithoutCode(const std::string& command) {
  ShowLastRun();
  Echo(command);
  CheckCommandLength(command);
  // Without an @ no code goes into the warnings.
  WarnOfTemplate(command, ' ');
}

// On purpose a command that names no target leaves the state file as it was, the rotation and
// the last run included: it cannot have made or damaged a code's copy, and is no backup run
// (doc/design.md).
int RunWithoutCode(const std::string& command) {
  ShowCommandWithoutCode(command);
  CloseStateFile();
  platform::CommandEnd end;
  platform::Outcome outcome = RunCommandLine(command, &end);
  if (outcome.error != 0) RunError(outcome.error, outcome.reason);
  if (end.passed_on == 0 && end.exit_status == 0) return 0;
  Diagnose(WhyNoCopy(end));
  return EndStatus(end);
}

// The line of a dry run about the copy that the run's code would replace.
void ShowReplacedCopy(int code) {
  ReadRecord(CodeRecord(code));
  CodeStamp stamp = StampInBuffer(code);
  if (!HoldsCompleteCopy(stamp)) {
    WriteLine("Code " + std::to_string(code) + " holds no complete copy yet.");
    return;
  }
  WriteLine("This run replaces the copy of " + DescribeCopy(CopyOf(stamp), NowMoment()) + ".");
}

}  // namespace

// On purpose the code's record is stamped only once the command has ended with status 0, so
// that the history never lists a failed, refused or interrupted copy (doc/design.md); the cursor
// and the last-run stamp are written before the command, as designed.
int RunBackup(std::string command_text) {
  if (!NamesACode(command_text)) return RunWithoutCode(command_text);
  // The position, the last run and the code's claim are read and written under one lock: one
  // step for other runs.
  LockStateFile();
  Turn turn = AdvanceRotation();
  if (turn.first) WarnOfNewRotation();
  char code = turn.code;
  ShowLastRun();
  Record stamp = StampLastRun();
  std::string command_template = command_text;
  ReplaceCodeMarks(&command_text, code);
  Echo(command_text);
  CheckCommandLength(command_text);
  WarnOfTemplate(command_template, code);
  int32_t record = CodeRecord(code - '0');
  Claim claim = ClaimCode(turn, record);
  UnlockStateFile();
  g_unstarted = {true, record, claim};
  platform::CommandEnd end;
  platform::Outcome outcome = RunCommandLine(command_text, &end);
  g_unstarted.pending = !end.started;
  if (outcome.error != 0) RunError(outcome.error, outcome.reason);
  if (end.passed_on == 0 && end.exit_status == 0) {
    PutCodeRecord(record, claim, stamp, code);
    return 0;
  }
  Diagnose(WhyNoCopy(end) + "; code " + code + " holds no complete copy");
  return EndStatus(end);
}

void PutBackUnstartedClaim() {
  if (!g_unstarted.pending) return;
  g_unstarted.pending = false;
  const Claim& claim = g_unstarted.claim;
  platform::Outcome outcome = PutBackRecord(g_unstarted.record, claim.earlier, claim.cleared);
  if (outcome.error != 0) TellNotPutBack(g_unstarted.record, outcome);
}

void ShowDryRun(std::string command_text) {
  // As its run, a template without @ reads only the last run and replaces no code's copy.
  if (!NamesACode(command_text)) {
    ShowCommandWithoutCode(command_text);
    return;
  }
  Turn turn = NextTurn();
  if (turn.first) WarnOfNewRotation();
  char code = turn.code;
  // Where the run would fail at its first write, so does the dry run.
  ProbeStateFileWrite();
  ShowLastRun();
  std::string command_template = command_text;
  ReplaceCodeMarks(&command_text, code);
  Echo(command_text);
  CheckCommandLength(command_text);
  WarnOfTemplate(command_template, code);
  ShowReplacedCopy(code - '0');
}
