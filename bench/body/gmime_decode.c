/* The baseline: GMime parses a message file and decodes every part as the
 * body extraction does: text parts to text in memory (charset converted to
 * UTF-8), other parts into a temporary file. Prints the counts it saw. */
#include <gmime/gmime.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static size_t text_lines, attachment_bytes;

static void decode_part(GMimeObject *parent, GMimeObject *object, gpointer data) {
    (void)parent;
    (void)data;
    if (!GMIME_IS_PART(object)) return;
    GMimePart *part = (GMimePart *)object;
    if (GMIME_IS_TEXT_PART(object) && !g_mime_part_is_attachment(part)) {
        char *text = g_mime_text_part_get_text((GMimeTextPart *)part);
        if (text && *text) ++text_lines;
        for (const char *c = text; c && *c; ++c) text_lines += *c == '\n' && c[1];
        g_free(text);
        return;
    }
    char path[] = "/tmp/gmime-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return;
    GMimeStream *out = g_mime_stream_fs_new(fd);
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (content) attachment_bytes += (size_t)g_mime_data_wrapper_write_to_stream(content, out);
    g_object_unref(out);
    unlink(path);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MESSAGE-FILE\n", argv[0]);
        return 2;
    }
    g_mime_init();
    GMimeStream *stream = g_mime_stream_fs_open(argv[1], O_RDONLY, 0, NULL);
    if (!stream) return 1;
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
    if (!message) return 1;
    g_mime_message_foreach(message, decode_part, NULL);
    printf("%zu text lines, %zu attachment bytes\n", text_lines, attachment_bytes);
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    g_mime_shutdown();
    return 0;
}
