#pragma once
// Connecting the network share of a location before a source or destination is used.

class CFilePath;
class CSource;

// For a share path: connects its share (found where it is mounted, else mounted on request). A
// share that cannot be had is reported by the source with code 11 and "Cannot connect to network
// resource", and gives FALSE. Any other location gives TRUE at once. Nothing is ever made on the
// file system from the share path's text.
bool ConnectNetworkShare(const CFilePath& location, CSource& reporter);
