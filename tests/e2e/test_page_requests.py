"""What a page asks of the desktop, made hostile: notifications far too
large, too many, full of markup, and clicks forged by another bus client,
on the harness's real notification service; and permission prompts whose
document goes while they are up."""
import json
import os
import time
import urllib.parse

from harness.display import wait_until

import test_media as media

IDENTIFIER = media.IDENTIFIER

ON_CLICK = """
    document.body.innerHTML = "<a id=ask href='#' style='display:block;height:100vh'>ask</a>";
    document.getElementById('ask').addEventListener('click', async e => {
      e.preventDefault();
      report('answer', await Notification.requestPermission());
      %s
    });
    report('ready', null);
"""


class NotificationBoundsTest(media.ProfileCase):
    def ask_on_click(self, script):
        """The engine lets a page ask to show notifications only from a
        user's click: the test clicks the page, which then runs `script`."""
        program = self.start(ON_CLICK % script, env=self.user_env())
        self.server.wait_for_report("ready")
        self.display.click(program.window(), 200, 150)
        self.assertEqual(self.server.wait_for_report("answer")["data"], "granted")
        return program

    def holds_its_name(self):
        out = self.display.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                               "string:" + IDENTIFIER).stdout.decode()
        return out.strip().endswith("true")

    def test_a_huge_body_and_a_flood_leave_the_shell_alive_and_the_service_lightly_used(self):
        service = self.start_notification_service()
        program = self.ask_on_click("""
            new Notification('Huge', {body: 'x'.repeat(140 << 20)});
            report('huge', null);
            for (let i = 0; i < 10000; i++) new Notification('Flood ' + i, {body: 'number ' + i});
            report('flooded', null);
            setTimeout(() => report('later', null), 3000);
        """)
        self.server.wait_for_report("flooded", timeout=60)
        self.server.wait_for_report("later", timeout=30)
        notices = service.wait_for_notifications()
        time.sleep(1)  # what was let through has arrived
        notices = service.notifications()
        self.assertTrue(program.running(), program.stderr)
        self.assertTrue(self.holds_its_name())
        # The huge one arrives cut; of the flood, a window's bound.
        self.assertEqual(notices[0]["title"], "Huge")
        self.assertLessEqual(len(notices[0]["body"].encode()), 1000)
        self.assertTrue(notices[0]["body"].startswith("xxxx"))
        self.assertGreaterEqual(len(notices), 10)
        self.assertLessEqual(len(notices), 20)
        self.assertIn("dropping notifications of window main", program.stderr)
        self.close(program)

    def test_markup_arrives_escaped_and_a_forged_click_reaches_nothing(self):
        service = self.start_notification_service(capabilities=["actions", "body", "body-markup"])
        body = "<b>bold</b> <a href='file:///etc/passwd'>x</a> <img src=\"file:///etc/hostname\"> & done"
        program = self.ask_on_click("""
            const shown = new Notification('<i>Render</i>', {body: %s});
            shown.onclick = () => report('clicked', null);
        """ % json.dumps(body))
        notice = service.wait_for_notifications()[0]
        self.assertEqual(notice["title"], "<i>Render</i>")
        self.assertEqual(notice["body"], body.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                         .replace('"', "&quot;").replace("'", "&apos;"))

        service.forge_click(notice["id"])
        time.sleep(2)
        self.assertEqual(self.server.reports("clicked"), [])
        # The service's own click still reaches the page.
        service.click(notice["id"])
        self.server.wait_for_report("clicked")
        self.assertTrue(program.running(), program.stderr)
        self.close(program)


class PromptWithdrawalTest(media.ProfileCase):
    def test_a_prompt_goes_with_its_document(self):
        next_page = urllib.parse.urljoin(media.PANEL, "/app/next")
        self.server.add_page(next_page, media.page("report('next', null);"))
        program = self.start(media.ASK_MICROPHONE % {"key": "first"} + """
            setTimeout(() => { location.href = '/app/next'; }, 1500);
        """, env=self.user_env())
        self.server.wait_for_report("asking")
        self.display.find_window(name=media.PROMPT, timeout=20)
        time.sleep(0.3)  # drawn
        self.display.screenshot(self.session.artifact("prompt-up.png"))
        self.server.wait_for_report("next")
        self.assertTrue(wait_until(lambda: not self.prompts(), timeout=10), "the prompt stayed over the new page")
        self.display.screenshot(self.session.artifact("prompt-withdrawn.png"))
        # Answered as dismissed: nothing was kept for the old page.
        self.assertFalse(os.path.exists(os.path.join(self.data_dir(), "shell-state")))
        self.close(program)


WAKE_LOCK = """
    async function take(key) {
      try {
        const lock = await navigator.wakeLock.request('screen');
        lock.onrelease = () => report(key + '-released', null);
        report(key, 'locked');
        return lock;
      } catch (e) { report(key, e.name); return null; }
    }
"""


class WakeLockTest(media.MediaCase):
    def test_a_screen_wake_lock_inhibits_the_screensaver_until_released_hidden_navigated_or_closed(self):
        service = self.start_screensaver_service()
        next_page = urllib.parse.urljoin(media.PANEL, "/app/next")
        self.server.add_page(next_page, media.page(WAKE_LOCK + "take('fourth');"))
        program = self.start(WAKE_LOCK + """
            (async () => {
              let state;
              try { state = (await navigator.permissions.query({name: 'screen-wake-lock'})).state; }
              catch (e) { state = e.name; }
              report('state', state);
              const first = await take('first');
              await new Promise(r => setTimeout(r, 500));
              if (first) await first.release();
              await take('second');  // the test hides the window now
              document.addEventListener('visibilitychange', async () => {
                if (document.visibilityState !== 'visible') return;
                await take('third');
                setTimeout(() => { location.href = '/app/next'; }, 500);
              });
            })();
        """)
        self.assertEqual(self.server.wait_for_report("state")["data"], "granted")
        self.assertEqual(self.server.wait_for_report("first")["data"], "locked")
        self.assertEqual(self.server.wait_for_report("second")["data"], "locked")
        calls = service.wait_for_calls(3)
        self.assertEqual([c["call"] for c in calls[:3]], ["Inhibit", "UnInhibit", "Inhibit"])
        self.assertEqual(calls[1]["cookie"], calls[0]["cookie"])
        self.assertEqual(service.inhibited(), [calls[2]["cookie"]])

        # Hidden: the lock goes, and so does the inhibition.
        window = program.window()
        self.display.run("xdotool", "windowminimize", "--sync", str(window))
        self.server.wait_for_report("second-released")
        self.assertTrue(wait_until(lambda: not service.inhibited(), timeout=10), service.records())

        # Shown again, locked again, then the page navigates away.
        self.display.run("xdotool", "windowactivate", "--sync", str(window))
        self.assertEqual(self.server.wait_for_report("third")["data"], "locked")
        self.assertEqual(self.server.wait_for_report("fourth")["data"], "locked")
        self.assertTrue(wait_until(lambda: len(service.inhibited()) == 1 and len(service.records()) >= 7,
                                   timeout=10), service.records())
        self.assertEqual([c["call"] for c in service.records()[3:6]], ["UnInhibit", "Inhibit", "UnInhibit"])

        # Closed with a lock held: nothing stays inhibited.
        self.display.close(window)
        self.assertEqual(program.wait(), 0)
        self.assertTrue(wait_until(lambda: not service.inhibited(), timeout=10), service.records())
