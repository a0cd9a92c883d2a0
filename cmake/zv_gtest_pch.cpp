// Holder of the precompiled GoogleTest headers shared by the test programs.
