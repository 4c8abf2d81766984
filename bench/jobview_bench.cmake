# jobview against Ghostscript: a 2,000-line receipt and a full 4 x 6 inch label drawn as PNG
# at 203 dpi, beside the same text and shapes drawn by gs from PostScript.
#   cmake --build build --target jobview_bench && build/bin/jobview_bench
add_executable(jobview_bench jobview_bench.cc)
target_link_libraries(jobview_bench PRIVATE jobview_core periphsvc_logic)
