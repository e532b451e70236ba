// The shared library holds nothing of its own: it re-exports the subsystem archives.
