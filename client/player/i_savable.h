#pragma once
// A record of the local saved state that writes itself to the key-value store and reads
// itself back.

class ISavable {
 public:
  virtual ~ISavable() = default;
  virtual void Save() = 0;
  virtual void Restore() = 0;
};
