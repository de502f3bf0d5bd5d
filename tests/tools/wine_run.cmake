# The Windows test launcher's rerun rule, with a stand-in for wine.
add_test(NAME wine_run_reruns_only_start_failures
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_run_test.sh ${CMAKE_SOURCE_DIR}/tools/wine_run.sh)
