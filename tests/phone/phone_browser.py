#!/usr/bin/python3
"""A guest's phone: headless Chromium (chromium-driver, python3-selenium) on the jukebox's page.

  phone_browser.py request URL LETTERS   types LETTERS into the search, requests the first result
                                         and waits for it in the queue; prints one line of JSON:
                                         {"id", "title" (the result's text), "message",
                                         "queue"} or {"error"}
  phone_browser.py load URL ROUNDS [HOW [URL2]]
                                         opens the page ROUNDS times; prints for each load one
                                         line of JSON: the navigation's milestones and the page's
                                         files' ends in ms from its start (see LOADS), "load" the
                                         load event's end. HOW: "first" (default) as a phone that
                                         has never been there (no cache, no cookies), "again"
                                         with what the browser kept from the last round, "same"
                                         as "first" but each round goes from the page itself
                                         (?n=...), not from about:blank. With URL2 each round
                                         opens URL2 after URL (its lines have "url": 2), so that
                                         both meet the same load of the machine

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


# The navigation's milestones and each file's start and end, in ms from the navigation's start:
# where a load's time goes. "late": of the files started before the load event (what it may have
# waited for: the page's own, a fetch, a picture), the one that ended last.
LOADS = """
const n = performance.getEntriesByType('navigation')[0];
const at = (t) => t - n.startTime;
const files = {};
let late = null;
for (const r of performance.getEntriesByType('resource')) {
  const name = new URL(r.name).pathname;
  files[name] = [at(r.startTime), at(r.responseEnd)];
  if (r.startTime < n.loadEventStart && (!late || r.responseEnd > late[1]))
    late = [name, at(r.responseEnd)];
}
return {load: at(n.loadEventEnd), connectEnd: at(n.connectEnd), requestStart: at(n.requestStart),
        responseStart: at(n.responseStart), responseEnd: at(n.responseEnd),
        domInteractive: at(n.domInteractive), domContentLoaded: at(n.domContentLoadedEventEnd),
        loadStart: at(n.loadEventStart), files: files, late: late};
"""


def load(driver, urls, rounds, how):
    fresh = how != "again"
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": fresh})
    for n in range(rounds):
        for which, url in enumerate(urls, 1):
            if fresh:
                driver.execute_cdp_cmd("Network.clearBrowserCookies", {})
            if how == "same":
                driver.get(f"{url}?n={n}")
            else:
                driver.get("about:blank")
                driver.get(url)
            timing = driver.execute_script(LOADS)
            timing["url"] = which
            yield timing


def main():
    what, url = sys.argv[1], sys.argv[2]
    for u in [url] + sys.argv[5:6]:
        if not u.startswith("http://127.0.0.1:"):
            sys.exit("the phone talks to the jukebox on loopback only: " + u)
    with tempfile.TemporaryDirectory(prefix="kj-phone-") as home:
        os.environ["HOME"] = home
        driver = browser(home)
        try:
            if what == "request":
                print(json.dumps(request(driver, url, sys.argv[3])), flush=True)
            else:
                how = sys.argv[4] if len(sys.argv) > 4 else "first"
                urls = [url] + sys.argv[5:6]
                for timing in load(driver, urls, int(sys.argv[3]), how):
                    print(json.dumps(timing), flush=True)
        except TimeoutException as e:
            print(json.dumps({"error": "timed out: " + str(e.msg),
                              "page": driver.page_source[:2000]}), flush=True)
            sys.exit(1)
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
