"""The one rule for work under Wine, which now and then fails to start a
process at all (a failure that says nothing about the program under test):
what failed runs once more, and what then passes counts as passed and is
named in a line "flaky: <name>", with how its first run failed where that
is known. The scenario suites, the differentials and wine-ctest (CTest's
tests under Wine) all apply it through run_once_more."""


def run_once_more(items, run, failed, name, why=lambda result: None, before_again=None):
    """run(items) gives one result per item; the items whose result failed()
    are handed to run once more, together, and their second results replace
    the first. before_again(items, results), when given, is told of them
    first. Prints "flaky: <name(item)> (<why(first result)>)" for each that
    then passed. Returns the results."""
    results = list(run(list(items)))
    again = [i for i, result in enumerate(results) if failed(result)]
    if not again:
        return results
    if before_again is not None:
        before_again([items[i] for i in again], [results[i] for i in again])
    for i, result in zip(again, run([items[i] for i in again])):
        first, results[i] = results[i], result
        if not failed(result):
            reason = why(first)
            print(f"flaky: {name(items[i])}" + (f" ({reason})" if reason else ""))
    return results
