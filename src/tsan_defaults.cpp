// Linked into the test programs of a thread-sanitizer build (-DTAVRO_TSAN=ON).

// Boost.Asio frees a strand held in an any_io_executor after a release decrement and an acquire
// fence; the sanitizer does not model fences and reports the free as a race with the other
// owner's last decrement.
extern "C" const char* __tsan_default_suppressions() {
  return "race:boost::asio::execution::detail::shared_target_executor\n";
}
