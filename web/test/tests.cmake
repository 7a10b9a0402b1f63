# The browser version's tests (web/test/*.test.mjs), each in headless Chromium on the site
# web/build.sh made, which ./test builds first. Where it is not there they are skipped, saying why.
set(ROLETA_WEB_SITE "${PROJECT_SOURCE_DIR}/build/web/site" CACHE PATH
  "The browser version's site that the web tests run on")
foreach(name driver serve play saves offline)
  add_test(NAME Web.${name}
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/run.sh" "${CMAKE_CURRENT_LIST_DIR}/${name}.test.mjs")
  set_tests_properties(Web.${name} PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT "ROLETA_WEB_SITE=${ROLETA_WEB_SITE}")
endforeach()
