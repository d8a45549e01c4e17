#pragma once
// What a transform filter tells the source that runs it: each listing entry it refused, so the
// source can count and log the skip.

#include "platform/files/FileInfo.h"

class CTansFilterListener {
public:
    virtual ~CTansFilterListener();
    virtual void OnFilterSkip(const quillon::FolderEntry& hit) = 0;
};
