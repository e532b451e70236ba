// The absolute path of the built "UnitTestMarker.dll", for tests that load it.
#pragma once

namespace WexoTest {

inline const char* UnitTestMarkerPath() { return WEXO_UNIT_TEST_MARKER_PATH; }

}  // namespace WexoTest
