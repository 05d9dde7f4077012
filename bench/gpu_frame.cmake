zvk_bench(gpu_frame_bench SOURCES gpu_frame.cpp DEPS gpu gpu_test_support)
