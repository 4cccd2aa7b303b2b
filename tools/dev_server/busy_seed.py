#!/usr/bin/env python3
"""Writes a seed file of a busy account: the development seed with COUNT more friends of the signed-in account,
each with one to three texts in their one-to-one conversation (a few unread), for the conversation list at
thousands of conversations. Usage: busy_seed.py COUNT OUT [SEED]; then MURVEL_DEV_SEED=OUT bash scripts/run."""
import json
import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    count = int(sys.argv[1])
    out = sys.argv[2]
    source = sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(__file__), "seed.json")
    with open(source, encoding="utf-8") as file:
        seed = json.load(file)
    own = seed["signed_in"]
    for index in range(count):
        user = 30000 + index
        seed["accounts"].append({
            "userId": user, "random_uid": 3000000 + index,
            "userUUid": "d3f1a001-0000-4000-8000-%012d" % user,
            "nickName": "Friend %d" % index, "channelName": "dev_user_%d" % user, "sex": 1 + index % 2,
            "randomNo": "%06d" % (300000 + index), "area": "44", "phone": "77009%05d" % index,
            "email": "friend%d@example.test" % index, "token": "dev-token-%d" % user,
            "qk_account": "friend%d" % index, "password": "dev-password-friend%d" % index,
            "color": "#0984E3"})
        seed["friends"].append([own, user])
        # Older friends wrote longer ago; every message names a friend, so that the search finds some.
        for message in range(1 + index % 3):
            seed["history"].append({
                "between": [own, user], "from": user if message % 2 == 0 else own,
                "minutes_ago": 60 + index * 3 + (2 - message),
                "text": "message %d, see you later, Friend %d" % (message, (index * 7) % count)})
    with open(out, "w", encoding="utf-8") as file:
        json.dump(seed, file)


if __name__ == "__main__":
    main()
