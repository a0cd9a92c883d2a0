// Holder of the precompiled standard headers shared by the header-alone checks.
