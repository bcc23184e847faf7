#pragma once
// The local 30-day sign-in cycle: which cycle days were signed, how many sign-ins this cycle,
// and the milestone boxes. When a cycle ends, its record and first day are archived under
// "sign_in_record_{month}" and "sign_in_first_{month}". A clock set back never ends a cycle.

#include <cstdint>

#include "client/player/i_savable.h"

class SignInData : public ISavable {
 public:
  static constexpr const char* kKey = "sign_in";

  int32_t first = 0;     // day number the cycle began
  int32_t record = 0;    // bit per signed cycle day, 0 to 29
  int32_t date = 0;      // day number of the last sign-in
  int32_t month = 1;     // cycle number from 1
  int32_t times = 0;     // sign-ins this cycle
  int32_t box = 0;       // boxes claimed this cycle, bits 1 to 4
  int32_t boxFirst = 0;  // boxes ever claimed for the first time, bits 1 to 4

  // Starts the first cycle, or ends one of 30 days or more; true when the caller must save.
  bool RefreshMonth();
  // Signs today; false when today (or a later day) is already signed.
  bool Sign();
  bool IsSignToday() const;
  bool IsSignOfDay(int32_t day);
  void SetRecord(int32_t day);
  int32_t GetMonth();
  int32_t GetSignTimes();
  int32_t GetFirstSignDay();
  // Days since the cycle began; -1 while the clock stands before the cycle or the last sign-in.
  int32_t GetRangeDaysFromFrist();

  // Box i (1 to 4) unlocks at 7, 14, 21 and 30 sign-ins.
  bool CanClaimBox() const;
  void ClaimBox(int32_t i);
  bool IsBoxClaimed(int32_t i) const;
  void ClaimBoxFirst(int32_t i);
  bool IsBoxFirstClaimed(int32_t i) const;
  void ResetSign();
  void ResetBox();

  void Save() override;
  void Restore() override;

  static int32_t BoxThreshold(int32_t i);

 private:
  void RefreshAndSave();
};
