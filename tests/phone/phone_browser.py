#!/usr/bin/python3
"""A guest's phone: headless Chromium (chromium-driver, python3-selenium) on the jukebox's page.

  phone_browser.py request URL LETTERS   types LETTERS into the search, requests the first result
                                         and waits for it in the queue; prints one line of JSON:
                                         {"id", "title" (the result's text), "message",
                                         "queue"} or {"error"}
  phone_browser.py load URL ROUNDS       opens the page ROUNDS times; prints each load (from the
                                         request to the page's load event) in ms, one a line

Every wait is bounded; the browser and its driver end with the script. The profile and HOME are
a fresh temporary folder, so that nothing of the user's is read or written.
"""
import json
import os
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 20  # seconds, for any one thing the page should show


def browser(home):
    options = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-first-run", "--disable-extensions", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--metrics-recording-only",
              "--no-default-browser-check", "--window-size=412,915",
              "--user-data-dir=" + os.path.join(home, "profile")):
        options.add_argument(a)
    options.binary_location = "/usr/bin/chromium"
    service = Service("/usr/bin/chromedriver", log_path=os.devnull)
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    return driver


def request(driver, url, letters):
    driver.get(url)
    wait = WebDriverWait(driver, WAIT, poll_frequency=0.05)
    search = wait.until(lambda d: d.find_element(By.ID, "search"))
    search.click()
    search.send_keys(letters)
    first = wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#results .result"))[0]
    song = first.get_attribute("data-id")
    button = first.find_element(By.CSS_SELECTOR, "button.request")
    title = first.text.replace(button.text, "").strip()
    button.click()
    queued = f'#queue .queued[data-id="{song}"]'
    wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, queued))
    message = driver.find_element(By.ID, "message").text
    queue = [e.get_attribute("data-id")
             for e in driver.find_elements(By.CSS_SELECTOR, "#queue .queued")]
    return {"id": int(song), "title": title, "message": message, "queue": queue}


def load(driver, url, rounds):
    times = []
    for _ in range(rounds):
        driver.get("about:blank")
        driver.get(url)
        times.append(driver.execute_script(
            "const n = performance.getEntriesByType('navigation')[0];"
            "return n.loadEventEnd - n.startTime;"))
    return times


def main():
    what, url = sys.argv[1], sys.argv[2]
    if not url.startswith("http://127.0.0.1:"):
        sys.exit("the phone talks to the jukebox on loopback only: " + url)
    with tempfile.TemporaryDirectory(prefix="kj-phone-") as home:
        os.environ["HOME"] = home
        driver = browser(home)
        try:
            if what == "request":
                print(json.dumps(request(driver, url, sys.argv[3])), flush=True)
            else:
                for ms in load(driver, url, int(sys.argv[3])):
                    print(f"{ms:.1f}", flush=True)
        except TimeoutException as e:
            print(json.dumps({"error": "timed out: " + str(e.msg),
                              "page": driver.page_source[:2000]}), flush=True)
            sys.exit(1)
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
