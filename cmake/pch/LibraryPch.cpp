// The owner of the libraries' precompiled header (cmake/avs.cmake); it holds no code.
