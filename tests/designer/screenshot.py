#!/usr/bin/python3
"""A screenshot of the panel designer in use, for the README: the designer on
a copy of the sample device, the Weather keypad selected with two of its
cells chosen, a tap tried on cell E, lint beside it.

Run: /usr/bin/python3 tests/designer/screenshot.py [docs/designer.png] [--build build/host]"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_designer as t  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output", nargs="?", default=os.path.join(t.REPO, "docs", "designer.png"))
    parser.add_argument("--build", default=t.BUILD)
    args = parser.parse_args()
    t.BUILD = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="orva-designer-shot-")
    profile = os.path.join(work, "sample-device")
    shutil.copytree(t.SAMPLE, profile)
    server = t.Server(profile, work, "Weather", "Page1")
    driver = t.browser(work)
    try:
        driver.set_window_size(1320, 880)
        driver.get(server.url)
        page = t.DesignerInTheBrowser()
        page.driver = driver
        page.wait_loaded(0)
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(driver).move_to_element(page.body("WeatherKeys")).click().perform()
        for letter in "DE":
            driver.find_element("css selector", f'g.hotspot[data-id="WeatherKeys"] rect.cell[data-letter="{letter}"]').click()
        page.click("mode-tap")
        cell = driver.find_element("css selector", 'g.hotspot[data-id="WeatherKeys"] rect.cell[data-letter="E"]')
        ActionChains(driver).move_to_element(cell).click().perform()
        deadline = time.time() + 20
        while not driver.find_element("id", "tap-does").text and time.time() < deadline:
            time.sleep(0.1)
        driver.save_screenshot(args.output)
        print(f"wrote {os.path.relpath(args.output)}")
    finally:
        driver.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
