/* Expands the VEVENTs of an iCalendar file with libical, the way other
 * calendar programs read our exports.
 *
 *   ical_libical_expand YEAR1 YEAR2 FILE...
 *
 * Prints one line per VEVENT: "file|summary|instances" where each instance in
 * YEAR1..YEAR2 is "YYYY-MM-DD" (all-day) or "YYYY-MM-DD HH:MM": the wall time
 * in the event's own zone, or local time (TZ) for UTC times. RRULE, RDATE
 * and EXDATE are applied. Exit status 1 when libical rejects the file. */
#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Upper bound on the instances stored for one VEVENT. add() drops anything past it without notice,
   so a very dense rule gives a shortened list rather than writing past the buffer. */
#define MAX_INSTANCES 200000

/* Buffer allocated once in main and reused for every VEVENT of every file. count is reset to 0
   before each event is expanded, so instances[0..count) only ever holds the current event's
   candidates. */
static struct icaltimetype *instances;
static int count;

static void add(struct icaltimetype t) {
    if (count < MAX_INSTANCES) instances[count++] = t;
}

/* Returns 1 when any EXDATE of ev equals t under icaltime_compare. An EXDATE carrying a TZID is
   first tied to the matching VTIMEZONE of ev's parent calendar, so that it compares correctly
   against zoned rule instances. If that zone is not found, the EXDATE is compared as parsed. */
static int excluded(icalcomponent *ev, struct icaltimetype t) {
    icalproperty *p;
    for (p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        struct icaltimetype x = icalproperty_get_exdate(p);
        icalparameter *tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (tz) {
            icaltimezone *zone = icalcomponent_get_timezone(icalcomponent_get_parent(ev),
                                                            icalparameter_get_tzid(tz));
            if (zone) x = icaltime_set_timezone(&x, zone);
        }
        if (icaltime_compare(x, t) == 0) return 1;
    }
    return 0;
}

/* Renders one instance into buf. Date-only values print as YYYY-MM-DD. UTC times go through time_t
   and localtime_r, so TZ decides the printed wall time: with TZ two hours east of UTC, 2024-06-15
   12:00Z prints as "2024-06-15 14:00". Every other time prints its own fields unconverted. */
static void format(struct icaltimetype t, char *buf, size_t size) {
    if (t.is_date) {
        snprintf(buf, size, "%04d-%02d-%02d", t.year, t.month, t.day);
        return;
    }
    if (icaltime_is_utc(t)) {
        time_t when = icaltime_as_timet(t);
        struct tm local;
        localtime_r(&when, &local);
        snprintf(buf, size, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min);
        return;
    }
    snprintf(buf, size, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

/* qsort comparator using libical's own ordering. This puts equal instances next to each other,
   which the print loop relies on to drop duplicates. */
static int cmp(const void *a, const void *b) {
    return icaltime_compare(*(const struct icaltimetype *)a, *(const struct icaltimetype *)b);
}

static int expandFile(const char *path, int y1, int y2);

/* The exit status ORs every file's result: 1 for a file libical rejects, 2 for one that cannot be
   read. A run with both kinds of failure therefore returns 3. */
int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: ical_libical_expand YEAR1 YEAR2 FILE...\n");
        return 2;
    }
    /* atoi yields 0 for text that is not a number. That leaves an empty year window rather than an
       error. */
    int y1 = atoi(argv[1]), y2 = atoi(argv[2]);
    instances = malloc(sizeof *instances * MAX_INSTANCES);
    int status = 0;
    /* Files are handled in argument order, and each one is tried even after an earlier failure. */
    for (int a = 3; a < argc; ++a) status |= expandFile(argv[a], y1, y2);
    return status;
}

/* Reads the whole file and parses it with libical. For each VEVENT that has a DTSTART it collects
   the RRULE instances (or DTSTART alone when there is no rule) plus the RDATEs, sorts them, and
   prints one line without duplicates, EXDATEs or out-of-window years. Returns 2 when the file
   cannot be opened or read, 1 when the parse gives no component, and 0 otherwise. */
static int expandFile(const char *path, int y1, int y2) {
    FILE *f = fopen(path, "rb");
    if (!f) return 2;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = malloc((size_t)size + 1);
    if (fread(text, 1, (size_t)size, f) != (size_t)size) return 2;
    text[size] = 0;
    fclose(f);

    icalcomponent *cal = icalparser_parse_string(text);
    free(text);
    /* A rejected file still prints a line, so that the comparison sees every file; REJECTED stands
       where the summary would be. */
    if (!cal) {
        printf("%s|REJECTED|\n", path);
        return 1;
    }
    icalcomponent *ev;
    for (ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        struct icaltimetype start = icalcomponent_get_dtstart(ev);
        /* An event without a DTSTART produces no output line at all. */
        if (icaltime_is_null_time(start)) continue;
        count = 0;
        icalproperty *rp = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
        if (rp) {
            struct icalrecurrencetype rule = icalproperty_get_rrule(rp);
            /* The iterator is seeded with DTSTART, so its zone and time of day carry over to every
               instance. When no iterator is created, the loop below is skipped and the event keeps
               only its RDATEs. */
            icalrecur_iterator *it = icalrecur_iterator_new(rule, start);
            struct icaltimetype t;
            int guard = 0;
            /* Stops at the rule's end, at the first instance after YEAR2, or once the guard
               reaches its cap. Instances before YEAR1 are kept here and removed only when
               printing. */
            while (it && !icaltime_is_null_time(t = icalrecur_iterator_next(it)) && t.year <= y2 &&
                   ++guard < 2000000)
                add(t);
            if (it) icalrecur_iterator_free(it);
        } else {
            add(start);
        }
        icalproperty *p;
        for (p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
            struct icaldatetimeperiodtype r = icalproperty_get_rdate(p);
            struct icaltimetype t = r.time;
            /* The RDATE takes DTSTART's zone, so that it sorts and compares in the same zone as
               the rule instances. */
            t.zone = start.zone;
            add(t);
        }
        qsort(instances, (size_t)count, sizeof *instances, cmp);
        printf("%s|%s|", path, icalcomponent_get_summary(ev) ? icalcomponent_get_summary(ev) : "");
        int first = 1;
        for (int i = 0; i < count; ++i) {
            struct icaltimetype t = instances[i];
            /* Compares against the previous sorted entry, not the last one printed. An RDATE that
               equals a rule instance therefore appears once. */
            if (i > 0 && icaltime_compare(t, instances[i - 1]) == 0) continue;
            if (excluded(ev, t)) continue;
            char buf[40];
            format(t, buf, sizeof buf);
            /* The year is read back from the formatted text, so the window applies to the local
               year after UTC conversion. For example, 2024-12-31 23:30Z under a zone east of UTC
               prints as a 2025 date and is dropped when YEAR2 is 2024. */
            int year = atoi(buf);
            if (year < y1 || year > y2) continue;
            printf("%s%s", first ? "" : " ", buf);
            first = 0;
        }
        printf("\n");
    }
    icalcomponent_free(cal);
    return 0;
}
