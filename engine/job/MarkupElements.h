#pragma once
// Reads back the elements a data object's ToMarkup writes, for the objects that travel as
// mark-up text inside a node's archive image.

#include <string>

class CObj;

// Gathers the attributes of every opening element of the text and hands them to the object's
// ParseAttributes in one pass, so each object takes its own keys wherever they stand. FALSE when
// the text holds no element.
bool ReadMarkupElements(CObj& object, const std::string& markup);
