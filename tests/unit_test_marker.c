/* Loaded into a test process, this module's name tells the library it runs under unit tests. */
__attribute__((visibility("default"))) int WexoUnitTestMarker = 1;
