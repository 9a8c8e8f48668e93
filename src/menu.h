// The turning 3D text menu and the game flow through campaigns and levels.
#pragma once

#include <SDL.h>
#include <dirent.h>

#include "sprites.h"

int make_menu(const char* const* items, int nitems, Sprite*& sprites);
int show_menu(SDL_Surface* screen, Sprite* sprites, int nsprites, int nitems);

void menu(SDL_Surface* screen, const char* prefix);
int main_menu(SDL_Surface* screen);
int campaign_menu(SDL_Surface* screen, const char* prefix);
int level_menu(SDL_Surface* screen, const char* prefix);
int campaign_file(const struct dirent* entry);
int level_file(const struct dirent* entry);
