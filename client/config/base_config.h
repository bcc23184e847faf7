// The two roots of the catalogue's records: plain records that live inside other records
// (lists of them), and stand-alone designer assets that are one file each.
#pragma once

class BaseConfig {
 public:
  virtual ~BaseConfig() = default;
};

class BaseAssetsConfig {
 public:
  virtual ~BaseAssetsConfig() = default;
};
