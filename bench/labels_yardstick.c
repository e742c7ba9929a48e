/* The yardstick of the labels benchmark: the cost of the drawing stack
 * alone. It draws the very lines of a labels PDF, at their places and
 * sizes, with pango-cairo into a PDF: one layout a line, one font
 * description for the run, nothing else (no fitting, no mailing rules).
 *
 *   labels_yardstick LINES OUT.pdf
 *
 * LINES (made by labels_lines.py from the PDF's text): "page W H" starts
 * a page; "X Y SIZE TEXT" is a line, its top-left corner at X, Y in points
 * and its font size SIZE. */
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: labels_yardstick LINES OUT.pdf\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "r");
  if (in == NULL) return 1;
  cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 595, 842);
  cairo_t* cr = cairo_create(surface);
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  pango_cairo_context_set_resolution(context, 72);
  PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans 10");
  char line[4096];
  int pages = 0;
  while (fgets(line, sizeof line, in) != NULL) {
    line[strcspn(line, "\n")] = 0;
    double w, h, x, y, size;
    int used = 0;
    if (sscanf(line, "page %lf %lf", &w, &h) == 2) {
      if (pages++ > 0) cairo_show_page(cr);
      cairo_pdf_surface_set_size(surface, w, h);
      continue;
    }
    if (sscanf(line, "%lf %lf %lf %n", &x, &y, &size, &used) != 3) continue;
    pango_font_description_set_size(desc, (int)(size * PANGO_SCALE + 0.5));
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, line + used, -1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  int status = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? 0 : 1;
  cairo_surface_destroy(surface);
  pango_font_description_free(desc);
  g_object_unref(context);
  g_object_unref(map);
  cairo_font_options_destroy(options);
  fclose(in);
  return status;
}
