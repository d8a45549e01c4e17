#pragma once
// The step builders that turn one source and its destinations into transfer operations. With
// compression the archive steps share a working copy of the source's transform: the compress
// step writes the archive path into it, and the copy and delete steps read it there.

#include "model/location/FilePath.h"

#include <string>

class CTansPoint;
class CTansform;
class CZemItems;

// With the Compress bit: appends the packing of the source into a new archive in the Zip folder
// and records the archive path in the transform. Nothing otherwise.
void AddCompressStep(const CTansPoint& source, CZemItems& items, CTansform& transform,
    const CTansPoint& destination, const std::string& zipFolder);
// Appends one copy to the destination: of the archive when the transform has one, else of the
// source with the transform as it stands.
void AddTransferStep(const CTansform& transform, CZemItems& items, const CTansPoint& source,
    const CTansPoint& destination);
// With an archive in the transform: appends the deletion of the archive.
void AddDeleteArchiveStep(CZemItems& items, const CTansPoint& source, const CTansform& transform);
// The archive's path in the Zip folder: the zip name, or with the automatic bit (or no zip name)
// prefix, last name of the location and the time stamp; always with the extension zip. The
// archive's file name is written into the transform's zip name. Folders in a zip name or prefix
// are dropped, so the archive never lands outside the Zip folder.
CFilePath MakeArchivePath(CTansform& transform, const std::string& location,
    const std::string& zipFolder);
