// The home of the tests' precompiled Qt headers (see tests/CMakeLists.txt); it compiles
// them and nothing else.
